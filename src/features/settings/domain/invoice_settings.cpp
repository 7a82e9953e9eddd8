/*
 * Turns the single company row into the settings value and derives from that value the answers
 * that are stored or compared as codes. Plain columns are copied as they are, while coded ones
 * pass through the reader of their own type, so callers work with typed values instead of text.
 * The derived answers are computed on every call from the current fields, so an edited copy of the
 * settings gives answers that match the edit.
 */
#include "features/settings/domain/invoice_settings.h"

#include "core/database/rows/company.h"
#include "core/errors/errors.h"

namespace korvik::settings {

namespace {

invoices::InvoiceType invoiceTypeOf(const QString &code)
{
    try {
        // Only ArgumentError is turned into the default; an exception of another type still leaves
        // fromCompany.
        return invoices::InvoiceType::fromDatabase(code);
    } catch (const ArgumentError &) {
        // A damaged value must not keep the settings from opening: new documents take the
        // column's default layout until the settings are saved again.
        return invoices::InvoiceType::detailed;
    }
}

} // namespace

InvoiceSettings InvoiceSettings::fromCompany(const database::Company &company)
{
    InvoiceSettings settings;
    settings.companyId = company.id;
    settings.name = company.name;
    settings.taxId = company.taxId;
    settings.registrationNumber = company.registrationNumber;
    settings.address = company.address;
    settings.city = company.city;
    settings.postalCode = company.postalCode;
    settings.phone = company.phone;
    settings.email = company.email;
    settings.activityCode = company.activityCode;
    settings.bankAccount = company.bankAccount;
    settings.responsiblePerson = company.responsiblePerson;
    settings.issuePlace = company.issuePlace;
    settings.setupCompleted = company.setupCompleted;
    settings.sefDefaultTaxCategory = company.sefDefaultTaxCategory;
    settings.sefDefaultTaxExemptionReasonCode = company.sefDefaultTaxExemptionReasonCode;
    settings.defaultTurnoverKind = invoices::InvoiceTurnoverKind::fromStorage(company.defaultTurnoverKind);
    settings.defaultCurrency = company.defaultCurrency;
    settings.defaultInvoiceType = invoiceTypeOf(company.defaultInvoiceType);
    settings.defaultPaymentTerms = company.defaultPaymentTerms;
    settings.numberFormat = invoices::InvoiceNumberFormat::fromCompany(company);
    settings.invoicePrefixSeparator = company.invoicePrefixSeparator;
    settings.invoiceYearSeparator = company.invoiceYearSeparator;
    settings.kpoSortOrder = KpoSortOrder::fromDatabase(company.kpoSortOrder);
    settings.annualTurnoverLimitMinor = company.annualTurnoverLimitMinor;
    settings.rollingTurnoverLimitMinor = company.rollingTurnoverLimitMinor;
    settings.annualLimitBehavior = LimitExceedBehavior::fromDatabase(company.annualLimitBehavior);
    settings.rollingLimitBehavior = LimitExceedBehavior::fromDatabase(company.rollingLimitBehavior);
    settings.noteLibrary = InvoiceNoteLibrary::decode(company.defaultInvoiceNotes);
    settings.branding = InvoiceBranding::decode(company.logoPath);
    return settings;
}

bool InvoiceSettings::blockInvoiceLimitExceeding() const
{
    // One limit that blocks is not enough: annual at block with rolling at warnAllow gives false,
    // so code that must treat the limits apart reads the two behaviours themselves.
    return annualLimitBehavior == LimitExceedBehavior::block && rollingLimitBehavior == LimitExceedBehavior::block;
}

bool InvoiceSettings::sefSmallTaxpayerDefault() const
{
    // An absent optional never equals a string, so a row with no category, or with "SS" but no
    // reason code, gives false.
    return sefDefaultTaxCategory == QStringLiteral("SS") &&
           sefDefaultTaxExemptionReasonCode == QStringLiteral("PDV-RS-33");
}

QString InvoiceSettings::numberOrderCode() const
{
    // The inverse of the reader in InvoiceNumberFormat::fromCompany.
    QStringList codes;
    // The order of the elements is the order of the text: sequence, year, label gives
    // "sequence,year,label". An element without a case below would drop out of the text without an
    // error, so a new one needs its code both here and in the reader.
    for (const auto element : numberFormat.order()) {
        switch (element) {
        case invoices::InvoiceNumberFormat::Element::label:
            codes.append(QStringLiteral("label"));
            break;
        case invoices::InvoiceNumberFormat::Element::sequence:
            codes.append(QStringLiteral("sequence"));
            break;
        case invoices::InvoiceNumberFormat::Element::year:
            codes.append(QStringLiteral("year"));
            break;
        }
    }
    return codes.join(QLatin1Char(','));
}

} // namespace korvik::settings
