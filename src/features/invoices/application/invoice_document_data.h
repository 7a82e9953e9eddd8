#pragma once

#include "core/time/date_time.h"
#include "features/invoices/domain/invoice_advances.h"
#include "features/invoices/domain/invoice_document_line.h"
#include "features/invoices/domain/invoice_enums.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace korvik::invoices {

struct InvoiceDetails;

// The trimmed snapshot value when it is not blank, else the trimmed company value when it is
// not blank, else none: the issuer's phone and e-mail of a document.
std::optional<QString> invoiceIssuerContact(const std::optional<QString> &snapshotValue,
                                            const std::optional<QString> &companyValue);

// The render model of an invoice, pro-forma or advance PDF and of the editor's live preview:
// everything the page shows, already decided (the editor fills it from its state, a stored
// document through fromDetails). Money in minor units of the document's currency unless the
// name says RSD.
struct InvoiceDocumentData
{
    // "Faktura" or "Račun": the title of an invoice in Serbian.
    QString documentName = QStringLiteral("Faktura");
    // The company's branding as stored (`companies.logo_path`): logo, payment QR on or off,
    // fonts and block offsets. None or unreadable text is the default branding.
    std::optional<QString> brandingJson;
    QString numberLabel;
    std::optional<DateTime> proformaValidUntil;
    InvoiceDocumentKind kind = InvoiceDocumentKind::invoice;
    InvoiceMarket market = InvoiceMarket::domestic;
    InvoiceLanguage language = InvoiceLanguage::serbian;

    QString issuerName;
    std::optional<QString> issuerAddress;
    std::optional<QString> issuerPostalCode;
    std::optional<QString> issuerCity;
    std::optional<QString> issuerTaxId;
    std::optional<QString> issuerRegistrationNumber;
    std::optional<QString> issuerPhone;
    std::optional<QString> issuerEmail;

    QString clientName;
    std::optional<QString> clientAddress;
    std::optional<QString> clientCity;
    std::optional<QString> clientPostalCode;
    std::optional<QString> clientCountry;
    std::optional<QString> clientTaxId;
    std::optional<QString> clientRegistrationNumber;

    DateTime issueDate;
    DateTime supplyDate;
    // Shown when the payment terms set a deadline.
    std::optional<DateTime> dueDate;
    std::optional<QString> issuePlace;
    QString paymentTerms;
    QString currency = QStringLiteral("RSD");

    // After every discount.
    qint64 totalAmountMinor = 0;
    qint64 accountingAmountRsdMinor = 0;
    qint64 exchangeRateScaled = 1000000;
    std::optional<DateTime> exchangeRateDate;

    std::optional<QString> paymentAccount;
    std::optional<QString> paymentIban;
    std::optional<QString> paymentSwiftBic;
    std::optional<QString> paymentBankName;
    std::optional<QString> note;
    std::optional<QString> responsiblePerson;

    QList<InvoiceDocumentLine> lines;
    InvoiceType invoiceType = InvoiceType::detailed;
    qint64 simpleDiscountBasisPoints = 0;
    qint64 fixedDiscountRsdMinor = 0;

    QList<InvoiceDocumentAdvance> advances;
    std::optional<DateTime> advanceReceivedAt;
    qint64 paymentsSumMinor = 0;
    // Nothing is left to pay whatever the amounts say (a paid, cancelled or invoiced
    // document, a historical one entered as paid): blocks the payment QR code.
    bool paid = false;

    // The total less the applied advances.
    qint64 amountDueMinor() const;
    // The amount due less the payments, never below 0: what the payment QR asks for.
    qint64 outstandingMinor() const;
    bool isForeign() const;

    // The page's title: the document name, "Predračun" or "Avansni račun"; in English
    // "Invoice", "Pro forma invoice" or "Advance invoice".
    QString title() const;
    // invoicePdfFileName of the number label and the title.
    QString pdfFileName() const;

    // The render model of a stored document: its row, the company (document name, branding,
    // the issuer where the snapshot has none), the client row where it has a value (the
    // document's client snapshot otherwise), its items in order, its advances and payments.
    static InvoiceDocumentData fromDetails(const InvoiceDetails &details);

    friend bool operator==(const InvoiceDocumentData &, const InvoiceDocumentData &) = default;
};

} // namespace korvik::invoices
