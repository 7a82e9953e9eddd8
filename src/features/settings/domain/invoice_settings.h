#pragma once

#include "features/invoices/domain/invoice_enums.h"
#include "features/invoices/domain/invoice_number_format.h"
#include "features/settings/domain/invoice_branding.h"
#include "features/settings/domain/invoice_note_library.h"
#include "features/settings/domain/kpo_sort_order.h"
#include "features/settings/domain/limit_exceed_behavior.h"

#include <QString>

#include <optional>

namespace korvik::database {
struct Company;
}

namespace korvik::settings {

// The company's invoice settings as one value, built from the single company row: what the
// editor, the PDFs, the turnover book and the limits read. The defaults are those of a new
// row. Text fields keep the stored text; saving writes them as they are.
struct InvoiceSettings
{
    qint64 companyId = 0;

    // The agency.
    QString name = QStringLiteral("Moj korvik");
    std::optional<QString> taxId;
    std::optional<QString> registrationNumber;
    std::optional<QString> address;
    std::optional<QString> city;
    std::optional<QString> postalCode;
    std::optional<QString> phone;
    std::optional<QString> email;
    std::optional<QString> activityCode;
    // The default bank account's number (kept equal to it by the bank accounts).
    std::optional<QString> bankAccount;
    std::optional<QString> responsiblePerson;
    std::optional<QString> issuePlace;
    bool setupCompleted = false;
    // Written only by the SEF small-taxpayer switch, never by a settings save.
    std::optional<QString> sefDefaultTaxCategory;
    std::optional<QString> sefDefaultTaxExemptionReasonCode;

    // Defaults of new documents.
    invoices::InvoiceTurnoverKind defaultTurnoverKind = invoices::InvoiceTurnoverKind::service;
    QString defaultCurrency = QStringLiteral("RSD");
    invoices::InvoiceType defaultInvoiceType = invoices::InvoiceType::detailed;
    QString defaultPaymentTerms = QStringLiteral("15 dana");

    // Numbering. The two separators of the earlier layout are kept and saved, never used.
    invoices::InvoiceNumberFormat numberFormat;
    QString invoicePrefixSeparator = QStringLiteral("-");
    QString invoiceYearSeparator = QStringLiteral("/");

    // The turnover book and the limits.
    KpoSortOrder kpoSortOrder = KpoSortOrder::supplyDate;
    qint64 annualTurnoverLimitMinor = 600000000;
    qint64 rollingTurnoverLimitMinor = 800000000;
    LimitExceedBehavior annualLimitBehavior = LimitExceedBehavior::block;
    LimitExceedBehavior rollingLimitBehavior = LimitExceedBehavior::block;

    // Note templates with the document name ("Faktura" / "Račun"), and the PDF branding.
    InvoiceNoteLibrary noteLibrary;
    InvoiceBranding branding;

    static InvoiceSettings fromCompany(const database::Company &company);

    const std::optional<QString> &documentName() const { return noteLibrary.documentName; }
    const QList<InvoiceNoteTemplate> &noteTemplates() const { return noteLibrary.templates; }
    // True exactly when both behaviours block (the column written beside them).
    bool blockInvoiceLimitExceeding() const;
    // The SEF treatment of a small taxpayer is the default ("SS" with "PDV-RS-33").
    bool sefSmallTaxpayerDefault() const;
    // `invoice_number_order`: the elements' codes joined by ",".
    QString numberOrderCode() const;
};

} // namespace korvik::settings
