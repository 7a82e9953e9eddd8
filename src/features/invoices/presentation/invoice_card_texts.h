#pragma once

#include <QString>

#include <optional>

namespace korvik::database {
struct Invoice;
}

namespace korvik::invoices {

struct InvoiceListItem;

// What the invoice card writes about one document, worked out from the list item alone so
// the list, the card and their tests agree without a widget.
struct InvoiceCardTexts
{
    // "Avansni račun", "INVOICE" for a foreign document, else the company's document name
    // ("Faktura" while it is not known).
    QString documentWord;
    // The card's title: a pro-forma's number label; a numbered or historical document's word
    // and number label (" · KPO" with a turnover-book entry); else the word and " NACRT".
    QString numberLine;
    // The SEF state line; shown by the card layout only for a sent or paid document other than
    // a pro-forma (cardShowsSefLine), by the table row for every document but a pro-forma.
    QString sefLine;
    bool cardShowsSefLine = false;
    // "SEF status proveren: " with the date and, for the card, the local time.
    std::optional<QString> checkTimeLine;
    std::optional<QString> checkDateLine;
    QString amount;
    // "Plaćeno …" and "Preostalo …" while something but not everything is paid.
    std::optional<QString> paidLine;
    std::optional<QString> remainingLine;
    QString issueDate;
    bool proforma = false;
    // The client's market, else the document's, is foreign.
    bool foreignClient = false;
};

// `documentName` is the company's document name, absent while the settings load.
InvoiceCardTexts invoiceCardTexts(const InvoiceListItem &item, const std::optional<QString> &documentName);

// The label of a remote SEF status after "SEF: ": "Sent" "Poslato", "Approved" "Prihvaćeno",
// "Rejected" "Odbijeno", "Storno" "Stornirano", "Seen" "Pregledano", any other text unchanged.
QString invoiceCardRemoteStatusLabel(const QString &status);

// The SEF state line of a document row (first rule that fits).
QString invoiceSefStateLine(const database::Invoice &invoice);

} // namespace korvik::invoices
