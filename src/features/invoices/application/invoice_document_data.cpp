/*
 * Builds the render model of a stored document and answers questions about it. fromDetails()
 * copies the invoice, company, client, items, advances and payments into plain fields, choosing
 * between snapshot and current rows on the way. The other methods compute from those fields alone,
 * so they work the same on a model the editor filled. outstandingMinor() builds on
 * amountDueMinor(), and pdfFileName() on title().
 */
#include "features/invoices/application/invoice_document_data.h"

#include "core/errors/errors.h"
#include "features/invoices/domain/invoice_details.h"
#include "features/invoices/domain/invoice_due.h"
#include "features/invoices/domain/invoice_numbering.h"
#include "features/invoices/domain/invoice_pdf_files.h"
#include "features/invoices/domain/money_math.h"
#include "features/settings/domain/invoice_note_library.h"

namespace korvik::invoices {

namespace {

// Handed to every money::add and money::subtract call in this file as the text for a refused
// result.
const QString kAmountRefusal = QStringLiteral("Ukupan iznos fakture je prevelik. Proverite stavke.");

// Blank text counts as absent, so an empty field cannot hide a filled one. A value that passes
// keeps its spaces: " Novi Sad " comes back unchanged, "   " gives none.
std::optional<QString> nonBlank(const std::optional<QString> &value)
{
    if (!value || value->trimmed().isEmpty())
        return std::nullopt;
    return value;
}

// The first of the values that is not blank, as stored.
std::optional<QString> firstOf(const std::optional<QString> &preferred, const std::optional<QString> &fallback)
{
    // The argument order sets the precedence: issuer fields pass the document's snapshot first,
    // client fields the client row first.
    if (const std::optional<QString> value = nonBlank(preferred))
        return value;
    return nonBlank(fallback);
}

InvoiceType readInvoiceType(const QString &code)
{
    // A damaged code must still give a document: the detailed table shows every field.
    try {
        // Only an ArgumentError leads to the fallback; any other exception still reaches the
        // caller.
        return InvoiceType::fromDatabase(code);
    } catch (const ArgumentError &) {
        return InvoiceType::detailed;
    }
}

} // namespace

std::optional<QString> invoiceIssuerContact(const std::optional<QString> &snapshotValue,
                                            const std::optional<QString> &companyValue)
{
    // The order in the list is the precedence. Unlike firstOf(), the result is trimmed: a blank
    // snapshot and a company value of " 011 " give "011".
    for (const std::optional<QString> &value : {snapshotValue, companyValue}) {
        if (value && !value->trimmed().isEmpty())
            return value->trimmed();
    }
    return std::nullopt;
}

qint64 InvoiceDocumentData::amountDueMinor() const
{
    qint64 due = totalAmountMinor;
    // A total of 120000 with advances of 50000 and 30000 leaves 40000. There is no floor at 0
    // here; only outstandingMinor() applies one.
    for (const InvoiceDocumentAdvance &advance : advances)
        due = money::subtract(due, advance.appliedAmountMinor, kAmountRefusal);
    return due;
}

qint64 InvoiceDocumentData::outstandingMinor() const
{
    const qint64 left = money::subtract(amountDueMinor(), paymentsSumMinor, kAmountRefusal);
    // An overpaid document asks for nothing: 70000 due with 80000 paid gives -10000, returned as
    // 0.
    return left > 0 ? left : 0;
}

bool InvoiceDocumentData::isForeign() const
{
    // Either condition is enough: a domestic document in EUR is foreign, and so is an RSD document
    // for the foreign market.
    return market == InvoiceMarket::foreign || currency.trimmed().toUpper() != QLatin1String("RSD");
}

QString InvoiceDocumentData::title() const
{
    const bool english = language == InvoiceLanguage::english;
    // An ordinary invoice leaves the switch, because only its Serbian title depends on
    // documentName.
    switch (kind) {
    case InvoiceDocumentKind::proforma:
        return english ? QStringLiteral("Pro forma invoice") : QStringLiteral("Predračun");
    case InvoiceDocumentKind::advance:
        return english ? QStringLiteral("Advance invoice") : QStringLiteral("Avansni račun");
    case InvoiceDocumentKind::invoice:
        break;
    }
    if (english)
        return QStringLiteral("Invoice");
    return documentName.trimmed().isEmpty() ? QStringLiteral("Faktura") : documentName.trimmed();
}

QString InvoiceDocumentData::pdfFileName() const
{
    // Built on title(), so the file name follows the document's kind and language as the page
    // does.
    return invoicePdfFileName(numberLabel, title());
}

InvoiceDocumentData InvoiceDocumentData::fromDetails(const InvoiceDetails &details)
{
    const database::Invoice &invoice = details.invoice;
    const database::Company &company = details.company;
    const std::optional<database::Client> &client = details.client;

    InvoiceDocumentData data;
    // The name is kept in the company's note settings and not on the invoice, so a stored document
    // takes the company's current one.
    data.documentName = settings::InvoiceNoteLibrary::decode(company.defaultInvoiceNotes)
                            .documentName.value_or(QStringLiteral("Faktura"));
    data.brandingJson = company.logoPath;
    // Must be qualified: inside this member function a bare numberLabel would find the field, not
    // the free function.
    data.numberLabel = invoices::numberLabel(invoice);
    data.kind = InvoiceDocumentKind::fromDatabase(invoice.documentKind);
    data.market = InvoiceMarket::fromDatabase(invoice.market);
    data.language = InvoiceLanguage::fromDatabase(invoice.language);
    // For other kinds the field stays empty even when the row holds a date.
    if (data.kind == InvoiceDocumentKind::proforma)
        data.proformaValidUntil = invoice.proformaValidUntil;

    // The snapshot wins for the issuer, so later changes to the company reach only the fields the
    // document left blank.
    data.issuerName = firstOf(invoice.issuerName, company.name).value_or(QString());
    data.issuerAddress = firstOf(invoice.issuerAddress, company.address);
    data.issuerPostalCode = firstOf(invoice.issuerPostalCode, company.postalCode);
    data.issuerCity = firstOf(invoice.issuerCity, company.city);
    data.issuerTaxId = firstOf(invoice.issuerTaxId, company.taxId);
    data.issuerRegistrationNumber = firstOf(invoice.issuerRegistrationNumber, company.registrationNumber);
    data.issuerPhone = invoiceIssuerContact(invoice.issuerPhone, company.phone);
    data.issuerEmail = invoiceIssuerContact(invoice.issuerEmail, company.email);

    // The client row where it has a value, the document's snapshot otherwise: the same rule
    // the editor's preview follows, so a stored document prints as it previewed.
    const auto fromClient = [&client](std::optional<QString> database::Client::*field) {
        // Taking a pointer to member lets one lambda serve all the optional columns. Without a
        // client row it gives none, and firstOf() falls back to the snapshot.
        return client ? (*client).*field : std::optional<QString>();
    };
    // The name is wrapped by hand, since fromClient accepts only optional columns.
    data.clientName =
        firstOf(client ? std::optional<QString>(client->name) : std::nullopt, invoice.clientName).value_or(QString());
    data.clientAddress = firstOf(fromClient(&database::Client::address), invoice.clientAddress);
    data.clientCity = firstOf(fromClient(&database::Client::city), invoice.clientCity);
    data.clientPostalCode = firstOf(fromClient(&database::Client::postalCode), invoice.clientPostalCode);
    data.clientCountry = firstOf(fromClient(&database::Client::country), invoice.clientCountry);
    data.clientTaxId = firstOf(fromClient(&database::Client::taxId), invoice.clientTaxId);
    data.clientRegistrationNumber =
        firstOf(fromClient(&database::Client::registrationNumber), invoice.clientRegistrationNumber);

    data.issueDate = invoice.issueDate;
    data.supplyDate = invoice.supplyDate;
    // An advance gets no due date even when its row holds one; other kinds get it only if their
    // terms set a deadline.
    if (data.kind != InvoiceDocumentKind::advance && hasInvoicePaymentDeadline(invoice.paymentTerms))
        data.dueDate = invoice.dueDate;
    data.issuePlace = invoice.issuePlace;
    data.paymentTerms = invoice.paymentTerms;
    data.currency = invoice.currency;
    data.totalAmountMinor = invoice.totalAmountMinor;
    data.accountingAmountRsdMinor = invoice.accountingAmountRsdMinor;
    data.exchangeRateScaled = invoice.exchangeRateScaled;
    data.exchangeRateDate = invoice.exchangeRateDate;
    data.paymentAccount = invoice.paymentAccount;
    data.paymentIban = invoice.paymentIban;
    data.paymentSwiftBic = invoice.paymentSwiftBic;
    data.paymentBankName = invoice.paymentBankName;
    data.note = invoice.note;
    data.responsiblePerson = invoice.responsiblePerson;

    for (const database::InvoiceItem &item : details.items) {
        // Values are matched by position, so this order must stay in step with
        // InvoiceDocumentLine.
        data.lines << InvoiceDocumentLine{
            item.description,    item.descriptionJson,         item.quantityMilli,       item.unit,
            item.unitPriceMinor, item.unitPriceTenThousandths, item.discountBasisPoints, item.totalAmountMinor};
    }
    data.invoiceType = readInvoiceType(invoice.invoiceType);
    data.simpleDiscountBasisPoints = invoice.simpleDiscountBasisPoints;
    data.fixedDiscountRsdMinor = invoice.fixedDiscountRsdMinor;

    // The repository hands a cancelled document its released advances too: the document
    // still shows what it was issued with.
    for (const InvoiceAdvanceReference &reference : details.advanceReferences)
        data.advances << InvoiceDocumentAdvance::fromReference(reference);
    data.advanceReceivedAt = invoice.advanceReceivedAt;
    // Starts from 0, so a document without payments sums to 0; payments of 30000 and 20000 give
    // 50000.
    for (const database::Payment &payment : details.payments)
        data.paymentsSumMinor = money::add(data.paymentsSumMinor, payment.amountMinor, kAmountRefusal);
    // Decided by the status alone: a document whose payments cover the total but which has another
    // status stays unpaid here.
    data.paid = invoice.status == QLatin1String("paid") || invoice.status == QLatin1String("cancelled") ||
                invoice.status == QLatin1String("invoiced");
    return data;
}

} // namespace korvik::invoices
