/*
 * Turns the stored codes, dates, attachments and payments of one document into the texts and small
 * values its detail page shows. The functions are free and keep no state, so each result follows
 * from the arguments and, for times, the local time zone. The SEF summary and the payment state
 * are chains of early returns in which the order of the tests decides the answer. The title
 * borrows the number label and document word of the list card by filling a temporary list item.
 */
#include "features/invoices/presentation/detail/invoice_detail_texts.h"

#include "core/formatters/date_formatter.h"
#include "features/invoices/domain/sef_document_rules.h"
#include "features/invoices/domain/stored_codes.h"
#include "features/invoices/presentation/invoice_card_texts.h"

#include <QTime>

namespace korvik::invoices {

QString invoiceSefSummary(const InvoiceDetails &details)
{
    const database::Invoice &invoice = details.invoice;
    // Uncertain states are tested before anything else, so a document that already has a SEF id
    // still asks for a check while its status is "pending".
    if (isOneOf(invoice.sefStatus, {u"pending", u"unknown", u"sefRejected"}))
        return QStringLiteral("Potrebna provera");
    if (isOneOf(invoice.sefStornoState, {u"pending", u"unknown", u"rejected"}))
        return QStringLiteral("Potrebna provera");
    if (isOneOf(invoice.sefStatus, {u"failed", u"authenticationFailed"}))
        return QStringLiteral("Slanje neuspešno");
    // Tested before the remote status, so a confirmed storno gives the fixed word and not the
    // label of whatever SEF last reported.
    if (isSefStornoConfirmed(invoice))
        return QStringLiteral("Stornirano");
    if (invoice.sefRemoteStatus && !invoice.sefRemoteStatus->isEmpty())
        return sefStornoStatusLabel(invoice.sefRemoteStatus);
    // An empty remote status counts as none and reaches this test. With status "sent" and neither
    // id the result is "Poslato".
    if (!invoice.sefInvoiceId && !invoice.sefSalesInvoiceId && !isOneOf(invoice.sefStatus, {u"sent"}))
        return QStringLiteral("Nije poslato");
    return QStringLiteral("Poslato");
}

InvoiceListItem invoiceDetailListItem(const InvoiceDetails &details)
{
    InvoiceListItem item;
    item.invoice = details.invoice;
    if (details.invoice.clientName)
        item.clientName = *details.invoice.clientName;
    else if (details.client)
        item.clientName = details.client->name;
    item.clientTaxId = details.invoice.clientTaxId;
    if (details.client)
        item.clientMarket = details.client->market;
    if (details.kpoEntry)
        item.kpoEntryNumber = details.kpoEntry->entryNumber;
    // The sum stays unset without payments, which keeps "no payments" apart from payments that add
    // up to 0.
    if (!details.payments.isEmpty()) {
        qint64 sum = 0;
        for (const database::Payment &payment : details.payments)
            sum += payment.amountMinor;
        item.paymentsSumMinor = sum;
    }
    item.paymentCount = details.payments.size();
    item.advancesPaidMinor = details.advancePaidMinor();
    return item;
}

QString invoiceDetailTitle(const database::Invoice &invoice, const std::optional<QString> &documentName)
{
    InvoiceListItem item;
    item.invoice = invoice;
    // Returns before the card texts are asked for, so documentName has no effect on a pro-forma.
    if (invoice.documentKind == QLatin1StringView("proforma"))
        return item.numberLabel();
    return invoiceCardTexts(item, documentName).documentWord + QLatin1Char(' ') + item.numberLabel();
}

QString invoiceDetailTime(const DateTime &value)
{
    return value.toLocal().toQDateTime().time().toString(QStringLiteral("HH:mm"));
}

QString invoiceDetailDateTime(const DateTime &value)
{
    return formatters::formatDate(value.toLocal()) + QLatin1Char(' ') + invoiceDetailTime(value);
}

InvoiceDetailAttachments invoiceDetailAttachments(const database::Invoice &invoice)
{
    const std::optional<QString> &stored = canEditSefAttachments(invoice) || !invoice.sefAttachmentSnapshotJson
                                               ? invoice.sefAttachmentsJson
                                               : invoice.sefAttachmentSnapshotJson;
    InvoiceDetailAttachments shown;
    try {
        shown.attachments = decodeSefAttachments(stored);
    } catch (const SefAttachmentException &failure) {
        // The decode threw before its result was assigned, so the attachment list is still empty
        // here.
        shown.failure = failure.message();
    }
    return shown;
}

QString invoiceAttachmentCountText(qsizetype count)
{
    // The singular goes with exactly 1, so 21 gives "21 priloga".
    return QString::number(count) + (count == 1 ? QStringLiteral(" prilog") : QStringLiteral(" priloga"));
}

QString invoicePaymentStateText(const database::Invoice &invoice, const InvoiceSettlement &settlement)
{
    if (invoice.status == QLatin1StringView("draft"))
        return QStringLiteral("Nacrt");
    if (invoice.status == QLatin1StringView("cancelled"))
        return QStringLiteral("Stornirana");
    // Comes before the zero test: a settlement that reports itself fully paid reads "Plaćena"
    // whatever its paid amount.
    if (settlement.fullyPaid())
        return QStringLiteral("Plaćena");
    if (settlement.paidMinor() <= 0)
        return QStringLiteral("Neplaćena");
    return QStringLiteral("Delimično plaćena");
}

} // namespace korvik::invoices
