/*
 * Turns one list item into the display strings of a card without changing the item.
 * invoiceCardTexts() picks the document word, builds the title from it, then adds the SEF line,
 * the check time and the money lines. The SEF line comes from a chain of tests that returns at the
 * first match, so the order of the tests is the order of precedence.
 */
#include "features/invoices/presentation/invoice_card_texts.h"

#include "core/formatters/currency_formatter.h"
#include "core/formatters/date_formatter.h"
#include "features/invoices/domain/invoice_list_item.h"
#include "features/invoices/domain/sef_document_rules.h"
#include "features/invoices/domain/stored_codes.h"

namespace korvik::invoices {

// The comparison is case-sensitive, so "sent" would come back unchanged.
QString invoiceCardRemoteStatusLabel(const QString &status)
{
    if (status == QLatin1StringView("Sent"))
        return QStringLiteral("Poslato");
    if (status == QLatin1StringView("Approved"))
        return QStringLiteral("Prihvaćeno");
    if (status == QLatin1StringView("Rejected"))
        return QStringLiteral("Odbijeno");
    if (status == QLatin1StringView("Storno"))
        return QStringLiteral("Stornirano");
    if (status == QLatin1StringView("Seen"))
        return QStringLiteral("Pregledano");
    return status;
}

QString invoiceSefStateLine(const database::Invoice &invoice)
{
    // An unsettled storno outranks the remote status: with sefStornoState "pending" and remote
    // status "Approved" the line still asks for a check.
    if (isOneOf(invoice.sefStornoState, {u"pending", u"unknown", u"rejected"}))
        return QStringLiteral("Potrebna provera SEF storna");
    if (needsLocalStornoReconciliation(invoice))
        return QStringLiteral("SEF: Stornirano · Potrebno lokalno usklađivanje");
    if (isOneOf(invoice.sefStornoState, {u"confirmed"}))
        return QStringLiteral("SEF: Stornirano");
    if (invoice.sefRemoteStatus && !invoice.sefRemoteStatus->isEmpty())
        return QStringLiteral("SEF: ") + invoiceCardRemoteStatusLabel(*invoice.sefRemoteStatus);
    // The local sefStatus counts only while neither SEF id is stored. With either id present, even
    // a "failed" status ends in "SEF: Poslato" below.
    if (!invoice.sefInvoiceId && !invoice.sefSalesInvoiceId) {
        if (isOneOf(invoice.sefStatus, {u"sent"}))
            return QStringLiteral("SEF: Poslato");
        if (isOneOf(invoice.sefStatus, {u"pending", u"unknown", u"sefRejected"}))
            return QStringLiteral("SEF: Potrebna provera — nemojte ponovo slati");
        if (isOneOf(invoice.sefStatus, {u"authenticationFailed", u"failed"}))
            return QStringLiteral("SEF: Slanje neuspešno");
        return QStringLiteral("SEF: Nije poslato");
    }
    return QStringLiteral("SEF: Poslato");
}

InvoiceCardTexts invoiceCardTexts(const InvoiceListItem &item, const std::optional<QString> &documentName)
{
    const database::Invoice &row = item.invoice;
    InvoiceCardTexts texts;
    texts.proforma = row.documentKind == QLatin1StringView("proforma");
    // The kind is tested before the market, so a foreign advance still reads "Avansni račun".
    if (row.documentKind == QLatin1StringView("advance"))
        texts.documentWord = QStringLiteral("Avansni račun");
    else if (row.market == QLatin1StringView("foreign"))
        texts.documentWord = QStringLiteral("INVOICE");
    else if (documentName && !documentName->trimmed().isEmpty())
        texts.documentWord = documentName->trimmed();
    else
        texts.documentWord = QStringLiteral("Faktura");

    // A pro-forma's label stands alone; documentWord is filled for it but takes no part in the
    // title.
    if (texts.proforma) {
        texts.numberLine = item.numberLabel();
    } else if (row.invoiceNumber || row.isHistorical) {
        texts.numberLine = texts.documentWord + QLatin1Char(' ') + item.numberLabel();
        if (item.kpoEntryNumber)
            texts.numberLine += QStringLiteral(" · KPO");
    } else {
        // A draft gets no " · KPO", even if the item carries an entry number.
        texts.numberLine = texts.documentWord + QStringLiteral(" NACRT");
    }

    texts.sefLine = invoiceSefStateLine(row);
    texts.cardShowsSefLine =
        !texts.proforma && (row.status == QLatin1StringView("sent") || row.status == QLatin1StringView("paid"));
    if (row.sefStatusCheckedAt) {
        // Converted first so that the day and the time belong to the same zone: a check at 23:30
        // UTC reads as 00:30 of the next day where local time is one hour ahead.
        const DateTime checked = row.sefStatusCheckedAt->toLocal();
        texts.checkDateLine = QStringLiteral("SEF status proveren: ") + formatters::formatDate(checked);
        texts.checkTimeLine =
            *texts.checkDateLine + QLatin1Char(' ') + checked.toQDateTime().time().toString(QStringLiteral("HH:mm"));
    }

    const InvoiceSettlement settlement = item.settlement();
    texts.amount = formatters::formatCurrency(row.totalAmountMinor, row.currency);
    if (settlement.paidMinor() > 0 && !settlement.fullyPaid()) {
        texts.paidLine = QStringLiteral("Plaćeno ") + formatters::formatCurrency(settlement.paidMinor(), row.currency);
        texts.remainingLine =
            QStringLiteral("Preostalo ") + formatters::formatCurrency(settlement.remainingMinor(), row.currency);
    }
    texts.issueDate = formatters::formatDate(row.issueDate);
    // Uses item.market(), not row.market as the document word does, so a domestic document can
    // read "Faktura" and still have foreignClient set.
    texts.foreignClient = item.market() == InvoiceMarket::foreign;
    return texts;
}

} // namespace korvik::invoices
