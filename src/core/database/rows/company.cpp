/*
 * Maps one `companies` row between its C++ struct, JSON, SQL columns and a partial companion
 * record. The conversions hold no code per column: they hand one shared field list to the rowcodec
 * helpers, which work through it. A row comes in through fromJson or fromSqlRow and goes out
 * through toJson, toColumns or toCompanion; a companion goes out through its own toColumns. Since
 * that list is what ties member, name and column together, a change to it reaches reading,
 * writing, hashing and text at once.
 */
#include "core/database/rows/company.h"

#include "core/database/rows/row_codec.h"

namespace korvik::database {

namespace {

using R = Company;
using C = CompaniesCompanion;

// Each entry ties a field name and a column name to the matching members of R and C. Entry order
// is column order, so it sets the order of JSON keys, written columns and text; this is why
// default_turnover_kind and reminder_settings_json stand before id. A member added to the structs
// but not listed here still compiles, yet the conversions pass it by.
const auto &fields()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. C++ runs this initialisation once even when several threads arrive together.
    static const auto list = std::make_tuple(
        rowcodec::field("defaultTurnoverKind", "default_turnover_kind", &R::defaultTurnoverKind,
                        &C::defaultTurnoverKind),
        rowcodec::field("reminderSettingsJson", "reminder_settings_json", &R::reminderSettingsJson,
                        &C::reminderSettingsJson),
        rowcodec::field("id", "id", &R::id, &C::id), rowcodec::field("name", "name", &R::name, &C::name),
        rowcodec::field("taxId", "tax_id", &R::taxId, &C::taxId),
        rowcodec::field("registrationNumber", "registration_number", &R::registrationNumber, &C::registrationNumber),
        rowcodec::field("address", "address", &R::address, &C::address),
        rowcodec::field("city", "city", &R::city, &C::city),
        rowcodec::field("postalCode", "postal_code", &R::postalCode, &C::postalCode),
        rowcodec::field("sefDefaultTaxCategory", "sef_default_tax_category", &R::sefDefaultTaxCategory,
                        &C::sefDefaultTaxCategory),
        rowcodec::field("sefDefaultTaxExemptionReasonCode", "sef_default_tax_exemption_reason_code",
                        &R::sefDefaultTaxExemptionReasonCode, &C::sefDefaultTaxExemptionReasonCode),
        rowcodec::field("phone", "phone", &R::phone, &C::phone),
        rowcodec::field("email", "email", &R::email, &C::email),
        rowcodec::field("activityCode", "activity_code", &R::activityCode, &C::activityCode),
        rowcodec::field("bankAccount", "bank_account", &R::bankAccount, &C::bankAccount),
        rowcodec::field("setupCompleted", "setup_completed", &R::setupCompleted, &C::setupCompleted),
        rowcodec::field("nextInvoiceNumber", "next_invoice_number", &R::nextInvoiceNumber, &C::nextInvoiceNumber),
        rowcodec::field("invoiceNumberYear", "invoice_number_year", &R::invoiceNumberYear, &C::invoiceNumberYear),
        rowcodec::field("invoiceNumberPrefix", "invoice_number_prefix", &R::invoiceNumberPrefix,
                        &C::invoiceNumberPrefix),
        rowcodec::field("invoiceNumberDigits", "invoice_number_digits", &R::invoiceNumberDigits,
                        &C::invoiceNumberDigits),
        rowcodec::field("invoiceYearDigits", "invoice_year_digits", &R::invoiceYearDigits, &C::invoiceYearDigits),
        rowcodec::field("invoicePrefixSeparator", "invoice_prefix_separator", &R::invoicePrefixSeparator,
                        &C::invoicePrefixSeparator),
        rowcodec::field("invoiceYearSeparator", "invoice_year_separator", &R::invoiceYearSeparator,
                        &C::invoiceYearSeparator),
        rowcodec::field("invoiceNumberOrder", "invoice_number_order", &R::invoiceNumberOrder, &C::invoiceNumberOrder),
        rowcodec::field("invoiceSeparator1", "invoice_separator1", &R::invoiceSeparator1, &C::invoiceSeparator1),
        rowcodec::field("invoiceSeparator2", "invoice_separator2", &R::invoiceSeparator2, &C::invoiceSeparator2),
        rowcodec::field("nextKpoNumber", "next_kpo_number", &R::nextKpoNumber, &C::nextKpoNumber),
        rowcodec::field("kpoSortOrder", "kpo_sort_order", &R::kpoSortOrder, &C::kpoSortOrder),
        rowcodec::field("blockInvoiceLimitExceeding", "block_invoice_limit_exceeding", &R::blockInvoiceLimitExceeding,
                        &C::blockInvoiceLimitExceeding),
        rowcodec::field("annualTurnoverLimitMinor", "annual_turnover_limit_minor", &R::annualTurnoverLimitMinor,
                        &C::annualTurnoverLimitMinor),
        rowcodec::field("rollingTurnoverLimitMinor", "rolling_turnover_limit_minor", &R::rollingTurnoverLimitMinor,
                        &C::rollingTurnoverLimitMinor),
        rowcodec::field("annualLimitBehavior", "annual_limit_behavior", &R::annualLimitBehavior,
                        &C::annualLimitBehavior),
        rowcodec::field("rollingLimitBehavior", "rolling_limit_behavior", &R::rollingLimitBehavior,
                        &C::rollingLimitBehavior),
        rowcodec::field("defaultCurrency", "default_currency", &R::defaultCurrency, &C::defaultCurrency),
        rowcodec::field("defaultInvoiceType", "default_invoice_type", &R::defaultInvoiceType, &C::defaultInvoiceType),
        rowcodec::field("defaultDueDays", "default_due_days", &R::defaultDueDays, &C::defaultDueDays),
        rowcodec::field("defaultPaymentTerms", "default_payment_terms", &R::defaultPaymentTerms,
                        &C::defaultPaymentTerms),
        rowcodec::field("issuePlace", "issue_place", &R::issuePlace, &C::issuePlace),
        rowcodec::field("defaultInvoiceNotes", "default_invoice_notes", &R::defaultInvoiceNotes,
                        &C::defaultInvoiceNotes),
        rowcodec::field("responsiblePerson", "responsible_person", &R::responsiblePerson, &C::responsiblePerson),
        rowcodec::field("logoPath", "logo_path", &R::logoPath, &C::logoPath),
        rowcodec::field("createdAt", "created_at", &R::createdAt, &C::createdAt),
        rowcodec::field("updatedAt", "updated_at", &R::updatedAt, &C::updatedAt));
    return list;
}

} // namespace

Company Company::fromJson(const nlohmann::ordered_json &json)
{
    return rowcodec::fromJson<R>(json, fields(), "Company");
}

// With tablePrefix "c" the id is looked up as "c.id", without one as "id". The prefix keeps
// same-named columns apart when a query joins tables.
Company Company::fromSqlRow(const SqlRow &row, const QString &tablePrefix)
{
    return rowcodec::fromSqlRow<R>(row, tablePrefix, fields());
}

nlohmann::ordered_json Company::toJson(ValueSerializer serializer) const
{
    return rowcodec::toJson(*this, fields(), serializer);
}

// A null taxId gives no tax_id entry at all, so an update built from this list leaves the stored
// value as it was. To write the null, go through toCompanion() and the companion's toColumns().
QList<ColumnValue> Company::toColumns() const
{
    return rowcodec::rowColumns(*this, fields());
}

CompaniesCompanion Company::toCompanion(bool nullToAbsent) const
{
    // C is spelled out because the result type cannot be deduced from the arguments.
    return rowcodec::toCompanion<C>(*this, fields(), nullToAbsent);
}

QString Company::toString() const
{
    return rowcodec::rowText("Company", *this, fields());
}

// Must agree with operator==, which compares every member: equal rows need equal hashes for the
// same seed. Two copies of id 1 that differ only in updatedAt are therefore different keys in a
// QHash or QSet.
std::size_t qHash(const Company &row, std::size_t seed)
{
    return rowcodec::rowHash(row, fields(), seed);
}

CompaniesCompanion CompaniesCompanion::insert()
{
    // Nothing is set, so toColumns() on this result is an empty list until the caller fills a
    // field; code that builds the INSERT has to handle having no columns to name.
    CompaniesCompanion companion;
    return companion;
}

// Presence decides here, not null: an absent taxId is skipped, while a present null one is written
// as NULL.
QList<ColumnValue> CompaniesCompanion::toColumns() const
{
    return rowcodec::companionColumns(*this, fields());
}

QString CompaniesCompanion::toString() const
{
    return rowcodec::companionText("CompaniesCompanion", *this, fields());
}

} // namespace korvik::database
