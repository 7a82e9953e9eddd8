#pragma once

#include "features/invoices/domain/invoice_number_format.h"

#include <QString>
#include <QtGlobal>

#include <optional>

namespace korvik::database {
struct Invoice;
}

namespace korvik::invoices {

// The sequence number written in a document number of the given year, or none.
// Without a format: of the runs of digits, the first run of exactly four digits equal to the
// year is the year; when there is none and there are at least two runs, the first run (else
// the last) of exactly two digits equal to the year's last two digits is. Of the other runs
// those that read as a positive number are candidates, and exactly one candidate is the
// result. With a format, the text must be the format's rendering for that year with digits
// in place of the sequence (InvoiceNumberFormat::readSequence).
std::optional<qint64> parseInvoiceSequence(const QString &text, int year,
                                           const std::optional<InvoiceNumberFormat> &format = std::nullopt);

// The year written in the number of a historical invoice: from the format's pattern when the
// format writes four-digit years, else from a number of the form digits "/" year, the year
// from 1900 to 2099; none otherwise.
std::optional<int> historicalInvoiceYear(const QString &text,
                                         const std::optional<InvoiceNumberFormat> &format = std::nullopt);

// The number label of any stored document: a pro-forma "PREDRAČUN-" + id + "/" + the local
// year of its issue date; else the trimmed display number when not empty; else invoice number
// + "/" + invoice year; else "Nacrt".
QString numberLabel(const database::Invoice &invoice);

} // namespace korvik::invoices
