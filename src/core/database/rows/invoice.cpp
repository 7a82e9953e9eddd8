/*
 * Moves `invoices` rows between the Invoice struct, JSON and SQL, and builds the companion records
 * used for inserts and partial updates. One static field list drives the conversions, the hash and
 * the text form through the rowcodec helpers, so those methods only choose the helper and pass the
 * list. Two methods work on members directly instead: copyAsPaid, which changes one field of a
 * copy, and InvoicesCompanion::insert, which fills a companion field by field. A typical write
 * goes from insert to the companion's toColumns, which yields just the fields that are present.
 */
#include "core/database/rows/invoice.h"

#include "core/database/rows/row_codec.h"

namespace korvik::database {

namespace {

using R = Invoice;
using C = InvoicesCompanion;

// Each entry joins four things: the field name, the column name, the row member and the companion
// member. All four must speak of the same column, since two members of the same type could be
// swapped, such as clientName and issuerName, and the code would still compile. The order is the
// column order and shows in JSON, column lists and text, so source_proforma_id comes first and id
// only after proforma_valid_until.
const auto &fields()
{
    // A function-local static is initialised on first use, so the list is ready even if a row is
    // converted while other globals are still being set up. Later calls return the same object and
    // build nothing.
    static const auto list = std::make_tuple(
        rowcodec::field("sourceProformaId", "source_proforma_id", &R::sourceProformaId, &C::sourceProformaId),
        rowcodec::field("fixedDiscountRsdMinor", "fixed_discount_rsd_minor", &R::fixedDiscountRsdMinor,
                        &C::fixedDiscountRsdMinor),
        rowcodec::field("source", "source", &R::source, &C::source),
        rowcodec::field("sefImportEnvironment", "sef_import_environment", &R::sefImportEnvironment,
                        &C::sefImportEnvironment),
        rowcodec::field("sefOriginalXmlBase64", "sef_original_xml_base64", &R::sefOriginalXmlBase64,
                        &C::sefOriginalXmlBase64),
        rowcodec::field("sefImportMetadataJson", "sef_import_metadata_json", &R::sefImportMetadataJson,
                        &C::sefImportMetadataJson),
        rowcodec::field("advanceReceivedAt", "advance_received_at", &R::advanceReceivedAt, &C::advanceReceivedAt),
        rowcodec::field("simpleDiscountBasisPoints", "simple_discount_basis_points", &R::simpleDiscountBasisPoints,
                        &C::simpleDiscountBasisPoints),
        rowcodec::field("turnoverKind", "turnover_kind", &R::turnoverKind, &C::turnoverKind),
        rowcodec::field("descriptionJson", "description_json", &R::descriptionJson, &C::descriptionJson),
        rowcodec::field("proformaValidUntil", "proforma_valid_until", &R::proformaValidUntil, &C::proformaValidUntil),
        rowcodec::field("id", "id", &R::id, &C::id),
        rowcodec::field("companyId", "company_id", &R::companyId, &C::companyId),
        rowcodec::field("clientId", "client_id", &R::clientId, &C::clientId),
        rowcodec::field("invoiceNumber", "invoice_number", &R::invoiceNumber, &C::invoiceNumber),
        rowcodec::field("invoiceYear", "invoice_year", &R::invoiceYear, &C::invoiceYear),
        rowcodec::field("displayNumber", "display_number", &R::displayNumber, &C::displayNumber),
        rowcodec::field("isHistorical", "is_historical", &R::isHistorical, &C::isHistorical),
        rowcodec::field("status", "status", &R::status, &C::status),
        rowcodec::field("invoiceType", "invoice_type", &R::invoiceType, &C::invoiceType),
        rowcodec::field("currency", "currency", &R::currency, &C::currency),
        rowcodec::field("market", "market", &R::market, &C::market),
        rowcodec::field("documentKind", "document_kind", &R::documentKind, &C::documentKind),
        rowcodec::field("language", "language", &R::language, &C::language),
        rowcodec::field("exchangeRateScaled", "exchange_rate_scaled", &R::exchangeRateScaled, &C::exchangeRateScaled),
        rowcodec::field("exchangeRateDate", "exchange_rate_date", &R::exchangeRateDate, &C::exchangeRateDate),
        rowcodec::field("exchangeRateSource", "exchange_rate_source", &R::exchangeRateSource, &C::exchangeRateSource),
        rowcodec::field("accountingAmountRsdMinor", "accounting_amount_rsd_minor", &R::accountingAmountRsdMinor,
                        &C::accountingAmountRsdMinor),
        rowcodec::field("includeInAnnualLimit", "include_in_annual_limit", &R::includeInAnnualLimit,
                        &C::includeInAnnualLimit),
        rowcodec::field("includeInRollingLimit", "include_in_rolling_limit", &R::includeInRollingLimit,
                        &C::includeInRollingLimit),
        rowcodec::field("issueDate", "issue_date", &R::issueDate, &C::issueDate),
        rowcodec::field("supplyDate", "supply_date", &R::supplyDate, &C::supplyDate),
        rowcodec::field("dueDate", "due_date", &R::dueDate, &C::dueDate),
        rowcodec::field("dueDays", "due_days", &R::dueDays, &C::dueDays),
        rowcodec::field("paymentTerms", "payment_terms", &R::paymentTerms, &C::paymentTerms),
        rowcodec::field("issuePlace", "issue_place", &R::issuePlace, &C::issuePlace),
        rowcodec::field("paymentAccount", "payment_account", &R::paymentAccount, &C::paymentAccount),
        rowcodec::field("paymentIban", "payment_iban", &R::paymentIban, &C::paymentIban),
        rowcodec::field("paymentSwiftBic", "payment_swift_bic", &R::paymentSwiftBic, &C::paymentSwiftBic),
        rowcodec::field("paymentBankName", "payment_bank_name", &R::paymentBankName, &C::paymentBankName),
        rowcodec::field("responsiblePerson", "responsible_person", &R::responsiblePerson, &C::responsiblePerson),
        rowcodec::field("issuerName", "issuer_name", &R::issuerName, &C::issuerName),
        rowcodec::field("issuerAddress", "issuer_address", &R::issuerAddress, &C::issuerAddress),
        rowcodec::field("issuerCity", "issuer_city", &R::issuerCity, &C::issuerCity),
        rowcodec::field("issuerPostalCode", "issuer_postal_code", &R::issuerPostalCode, &C::issuerPostalCode),
        rowcodec::field("issuerTaxId", "issuer_tax_id", &R::issuerTaxId, &C::issuerTaxId),
        rowcodec::field("issuerRegistrationNumber", "issuer_registration_number", &R::issuerRegistrationNumber,
                        &C::issuerRegistrationNumber),
        rowcodec::field("issuerPhone", "issuer_phone", &R::issuerPhone, &C::issuerPhone),
        rowcodec::field("issuerEmail", "issuer_email", &R::issuerEmail, &C::issuerEmail),
        rowcodec::field("clientName", "client_name", &R::clientName, &C::clientName),
        rowcodec::field("clientAddress", "client_address", &R::clientAddress, &C::clientAddress),
        rowcodec::field("clientCity", "client_city", &R::clientCity, &C::clientCity),
        rowcodec::field("clientPostalCode", "client_postal_code", &R::clientPostalCode, &C::clientPostalCode),
        rowcodec::field("clientTaxId", "client_tax_id", &R::clientTaxId, &C::clientTaxId),
        rowcodec::field("clientRegistrationNumber", "client_registration_number", &R::clientRegistrationNumber,
                        &C::clientRegistrationNumber),
        rowcodec::field("clientCountry", "client_country", &R::clientCountry, &C::clientCountry),
        rowcodec::field("clientEmail", "client_email", &R::clientEmail, &C::clientEmail),
        rowcodec::field("sefTaxCategory", "sef_tax_category", &R::sefTaxCategory, &C::sefTaxCategory),
        rowcodec::field("sefTaxExemptionReasonCode", "sef_tax_exemption_reason_code", &R::sefTaxExemptionReasonCode,
                        &C::sefTaxExemptionReasonCode),
        rowcodec::field("sefOrderReference", "sef_order_reference", &R::sefOrderReference, &C::sefOrderReference),
        rowcodec::field("sefInvoiceId", "sef_invoice_id", &R::sefInvoiceId, &C::sefInvoiceId),
        rowcodec::field("sefSalesInvoiceId", "sef_sales_invoice_id", &R::sefSalesInvoiceId, &C::sefSalesInvoiceId),
        rowcodec::field("sefPurchaseInvoiceId", "sef_purchase_invoice_id", &R::sefPurchaseInvoiceId,
                        &C::sefPurchaseInvoiceId),
        rowcodec::field("sefRequestId", "sef_request_id", &R::sefRequestId, &C::sefRequestId),
        rowcodec::field("sefStatus", "sef_status", &R::sefStatus, &C::sefStatus),
        rowcodec::field("sefRemoteStatus", "sef_remote_status", &R::sefRemoteStatus, &C::sefRemoteStatus),
        rowcodec::field("sefStornoState", "sef_storno_state", &R::sefStornoState, &C::sefStornoState),
        rowcodec::field("sefAttachmentsJson", "sef_attachments_json", &R::sefAttachmentsJson, &C::sefAttachmentsJson),
        rowcodec::field("sefAttachmentSnapshotJson", "sef_attachment_snapshot_json", &R::sefAttachmentSnapshotJson,
                        &C::sefAttachmentSnapshotJson),
        rowcodec::field("sefStornoAttemptAt", "sef_storno_attempt_at", &R::sefStornoAttemptAt, &C::sefStornoAttemptAt),
        rowcodec::field("sefStornoConfirmedAt", "sef_storno_confirmed_at", &R::sefStornoConfirmedAt,
                        &C::sefStornoConfirmedAt),
        rowcodec::field("sefStatusCheckedAt", "sef_status_checked_at", &R::sefStatusCheckedAt, &C::sefStatusCheckedAt),
        rowcodec::field("sefLastError", "sef_last_error", &R::sefLastError, &C::sefLastError),
        rowcodec::field("sefLastSyncedAt", "sef_last_synced_at", &R::sefLastSyncedAt, &C::sefLastSyncedAt),
        rowcodec::field("sefLastAttemptAt", "sef_last_attempt_at", &R::sefLastAttemptAt, &C::sefLastAttemptAt),
        rowcodec::field("note", "note", &R::note, &C::note),
        rowcodec::field("totalAmountMinor", "total_amount_minor", &R::totalAmountMinor, &C::totalAmountMinor),
        rowcodec::field("isLocked", "is_locked", &R::isLocked, &C::isLocked),
        rowcodec::field("sentAt", "sent_at", &R::sentAt, &C::sentAt),
        rowcodec::field("paidAt", "paid_at", &R::paidAt, &C::paidAt),
        rowcodec::field("cancelledAt", "cancelled_at", &R::cancelledAt, &C::cancelledAt),
        rowcodec::field("emailedAt", "emailed_at", &R::emailedAt, &C::emailedAt),
        rowcodec::field("emailedTo", "emailed_to", &R::emailedTo, &C::emailedTo),
        rowcodec::field("createdAt", "created_at", &R::createdAt, &C::createdAt),
        rowcodec::field("updatedAt", "updated_at", &R::updatedAt, &C::updatedAt));
    return list;
}

} // namespace

// The result comes back complete or not at all: the reader throws on a missing or mistyped value
// of a non-null field, so no half-filled Invoice reaches the caller.
Invoice Invoice::fromJson(const nlohmann::ordered_json &json)
{
    // R is named explicitly because no argument here is itself an Invoice.
    return rowcodec::fromJson<R>(json, fields(), "Invoice");
}

// Columns are found by name, not position, so the order of the SELECT does not matter. In a join,
// a prefix such as "i" makes the id come from "i.id", which keeps it apart from the id of another
// table.
Invoice Invoice::fromSqlRow(const SqlRow &row, const QString &tablePrefix)
{
    return rowcodec::fromSqlRow<R>(row, tablePrefix, fields());
}

// Goes through the same list as fromJson, so the keys written here are the ones read back there. A
// new field needs one list entry to be covered in both directions.
nlohmann::ordered_json Invoice::toJson(ValueSerializer serializer) const
{
    return rowcodec::toJson(*this, fields(), serializer);
}

// Null nullable fields are dropped, which suits an INSERT, where the column then takes its
// default. It does not suit clearing a column in an UPDATE, because the dropped column keeps its
// old value; toCompanion() with its default argument carries the null along.
QList<ColumnValue> Invoice::toColumns() const
{
    return rowcodec::rowColumns(*this, fields());
}

// nullToAbsent decides what a null means later on. When false, the companion holds a present null
// and its toColumns() writes NULL; when true, the field is absent and the column is not mentioned.
InvoicesCompanion Invoice::toCompanion(bool nullToAbsent) const
{
    return rowcodec::toCompanion<C>(*this, fields(), nullToAbsent);
}

// Returns a changed copy and leaves this row as it is; nothing is stored. Only status differs in
// the copy: paidAt, isLocked and updatedAt keep the values they had, so a caller that wants them
// changed has to set them on the result.
Invoice Invoice::copyAsPaid() const
{
    Invoice copy = *this;
    // The status is a stored text code, so this exact lower-case spelling is what toColumns() and
    // toJson() will give for the copy.
    copy.status = QStringLiteral("paid");
    return copy;
}

// Uses the field list too, so the text shows the whole row, including long values such as
// sefOriginalXmlBase64 and personal data of the client. Keep that in mind before writing it to a
// log.
QString Invoice::toString() const
{
    return rowcodec::rowText("Invoice", *this, fields());
}

// The hash is taken from the row's contents, not just its id, so a copy from copyAsPaid() counts
// as a different value from an unpaid original. The seed is passed through so that Qt containers
// can vary the hash.
std::size_t qHash(const Invoice &row, std::size_t seed)
{
    return rowcodec::rowHash(row, fields(), seed);
}

// The three dates and companyId are plain parameters, so the compiler makes each caller supply
// them; the rest arrives in options. The order of the assignments has no effect on the result, as
// each one sets a different field and toColumns() takes its order from the field list. For
// example, companyId is set first here but company_id is written after id.
InvoicesCompanion InvoicesCompanion::insert(qint64 companyId, DateTime issueDate, DateTime supplyDate, DateTime dueDate,
                                            InsertOptions options)
{
    // Starts with no field given; whatever is still absent at the end is left out of the columns,
    // so the database default applies.
    InvoicesCompanion companion;
    companion.companyId = companyId;
    companion.issueDate = issueDate;
    companion.supplyDate = supplyDate;
    companion.dueDate = dueDate;
    // Fixed at 0 and not worked out from the dates: issue on 1 March and due on 16 March still
    // gives 0. The field is then present, so due_days is written explicitly and no column default
    // is used; a caller that wants another number sets it on the returned companion. qint64(0)
    // gives the literal the column's type instead of int.
    companion.dueDays = qint64(0);
    // From here on each option is handed over as it is, with no check and no default filled in.
    // options was taken by value, so moving out of it empties only this function's own object.
    companion.sourceProformaId = std::move(options.sourceProformaId);
    companion.fixedDiscountRsdMinor = std::move(options.fixedDiscountRsdMinor);
    companion.source = std::move(options.source);
    companion.sefImportEnvironment = std::move(options.sefImportEnvironment);
    companion.sefOriginalXmlBase64 = std::move(options.sefOriginalXmlBase64);
    companion.sefImportMetadataJson = std::move(options.sefImportMetadataJson);
    companion.advanceReceivedAt = std::move(options.advanceReceivedAt);
    companion.simpleDiscountBasisPoints = std::move(options.simpleDiscountBasisPoints);
    companion.turnoverKind = std::move(options.turnoverKind);
    companion.descriptionJson = std::move(options.descriptionJson);
    companion.proformaValidUntil = std::move(options.proformaValidUntil);
    companion.id = std::move(options.id);
    // clientId is optional, unlike companyId, so a companion can be built with no client chosen.
    // The client name and address fields below are handed over separately and are not looked up
    // from this id.
    companion.clientId = std::move(options.clientId);
    // The number, year and display text are passed on independently: nothing here derives
    // displayNumber from the other two or takes the next free number, so the caller must keep them
    // in step.
    companion.invoiceNumber = std::move(options.invoiceNumber);
    companion.invoiceYear = std::move(options.invoiceYear);
    companion.displayNumber = std::move(options.displayNumber);
    companion.isHistorical = std::move(options.isHistorical);
    companion.status = std::move(options.status);
    companion.invoiceType = std::move(options.invoiceType);
    companion.currency = std::move(options.currency);
    companion.market = std::move(options.market);
    companion.documentKind = std::move(options.documentKind);
    companion.language = std::move(options.language);
    companion.exchangeRateScaled = std::move(options.exchangeRateScaled);
    companion.exchangeRateDate = std::move(options.exchangeRateDate);
    companion.exchangeRateSource = std::move(options.exchangeRateSource);
    // Not computed from totalAmountMinor and exchangeRateScaled; all three are carried over as
    // given, and a caller that sets one has to supply matching values for the others.
    companion.accountingAmountRsdMinor = std::move(options.accountingAmountRsdMinor);
    companion.includeInAnnualLimit = std::move(options.includeInAnnualLimit);
    companion.includeInRollingLimit = std::move(options.includeInRollingLimit);
    // dueDays is not among the options copied here, as it was already set above.
    companion.paymentTerms = std::move(options.paymentTerms);
    companion.issuePlace = std::move(options.issuePlace);
    companion.paymentAccount = std::move(options.paymentAccount);
    companion.paymentIban = std::move(options.paymentIban);
    companion.paymentSwiftBic = std::move(options.paymentSwiftBic);
    companion.paymentBankName = std::move(options.paymentBankName);
    companion.responsiblePerson = std::move(options.responsiblePerson);
    companion.issuerName = std::move(options.issuerName);
    companion.issuerAddress = std::move(options.issuerAddress);
    companion.issuerCity = std::move(options.issuerCity);
    companion.issuerPostalCode = std::move(options.issuerPostalCode);
    companion.issuerTaxId = std::move(options.issuerTaxId);
    companion.issuerRegistrationNumber = std::move(options.issuerRegistrationNumber);
    companion.issuerPhone = std::move(options.issuerPhone);
    companion.issuerEmail = std::move(options.issuerEmail);
    companion.clientName = std::move(options.clientName);
    companion.clientAddress = std::move(options.clientAddress);
    companion.clientCity = std::move(options.clientCity);
    companion.clientPostalCode = std::move(options.clientPostalCode);
    companion.clientTaxId = std::move(options.clientTaxId);
    companion.clientRegistrationNumber = std::move(options.clientRegistrationNumber);
    companion.clientCountry = std::move(options.clientCountry);
    companion.clientEmail = std::move(options.clientEmail);
    companion.sefTaxCategory = std::move(options.sefTaxCategory);
    companion.sefTaxExemptionReasonCode = std::move(options.sefTaxExemptionReasonCode);
    companion.sefOrderReference = std::move(options.sefOrderReference);
    companion.sefInvoiceId = std::move(options.sefInvoiceId);
    companion.sefSalesInvoiceId = std::move(options.sefSalesInvoiceId);
    companion.sefPurchaseInvoiceId = std::move(options.sefPurchaseInvoiceId);
    companion.sefRequestId = std::move(options.sefRequestId);
    companion.sefStatus = std::move(options.sefStatus);
    companion.sefRemoteStatus = std::move(options.sefRemoteStatus);
    companion.sefStornoState = std::move(options.sefStornoState);
    companion.sefAttachmentsJson = std::move(options.sefAttachmentsJson);
    companion.sefAttachmentSnapshotJson = std::move(options.sefAttachmentSnapshotJson);
    companion.sefStornoAttemptAt = std::move(options.sefStornoAttemptAt);
    companion.sefStornoConfirmedAt = std::move(options.sefStornoConfirmedAt);
    companion.sefStatusCheckedAt = std::move(options.sefStatusCheckedAt);
    companion.sefLastError = std::move(options.sefLastError);
    companion.sefLastSyncedAt = std::move(options.sefLastSyncedAt);
    companion.sefLastAttemptAt = std::move(options.sefLastAttemptAt);
    companion.note = std::move(options.note);
    companion.totalAmountMinor = std::move(options.totalAmountMinor);
    companion.isLocked = std::move(options.isLocked);
    // These timestamps are not tied to status: passing a status of "paid" does not fill in paidAt.
    companion.sentAt = std::move(options.sentAt);
    companion.paidAt = std::move(options.paidAt);
    companion.cancelledAt = std::move(options.cancelledAt);
    companion.emailedAt = std::move(options.emailedAt);
    companion.emailedTo = std::move(options.emailedTo);
    // No clock is read in this function. When the caller gives no createdAt or updatedAt, the
    // fields stay as the options hold them.
    companion.createdAt = std::move(options.createdAt);
    companion.updatedAt = std::move(options.updatedAt);
    return companion;
}

// Lists only present fields, so the same type serves inserts and partial updates. For an update,
// start from an empty companion and not from insert(), whose result always carries companyId, the
// three dates and a dueDays of 0 and would overwrite those columns.
QList<ColumnValue> InvoicesCompanion::toColumns() const
{
    return rowcodec::companionColumns(*this, fields());
}

// The type name passed in is the companion's own, which tells its text apart from that of a full
// Invoice row.
QString InvoicesCompanion::toString() const
{
    return rowcodec::companionText("InvoicesCompanion", *this, fields());
}

} // namespace korvik::database
