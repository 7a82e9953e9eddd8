/*
 * Reads sequence and year out of document numbers and builds the label shown for a stored
 * document. Both readers accept an optional format: for the sequence it replaces the digit-run
 * reading entirely, while for the year a failed match still falls back to the plain
 * digits-slash-year form.
 */
#include "features/invoices/domain/invoice_numbering.h"

#include "core/database/rows/invoice.h"
#include "features/invoices/domain/calendar_days.h"
#include "features/invoices/domain/invoice_enums.h"

#include <QRegularExpression>

namespace korvik::invoices {

namespace {

QStringList digitRuns(const QString &text)
{
    static const QRegularExpression runs(QStringLiteral("[0-9]+"));
    QStringList found;
    for (const QRegularExpressionMatch &m : runs.globalMatch(text))
        found << m.captured();
    return found;
}

} // namespace

std::optional<qint64> parseInvoiceSequence(const QString &text, int year,
                                           const std::optional<InvoiceNumberFormat> &format)
{
    if (format)
        return format->readSequence(text, year);

    const QStringList runs = digitRuns(text);
    const QString fourDigitYear = QString::number(year);
    const QString twoDigitYear = QString::number(((year % 100) + 100) % 100).rightJustified(2, QLatin1Char('0'));

    // A run equal to the year only counts when it has exactly four digits ("02025" is not 2025).
    qsizetype yearIndex = fourDigitYear.size() == 4 ? runs.indexOf(fourDigitYear) : -1;
    // A lone run is never taken for a short year, so "25" in 2025 is sequence 25. In "7/25" the
    // last run is the year, leaving 7; in "25/25" the first is, leaving 25.
    if (yearIndex < 0 && runs.size() >= 2) {
        if (runs.first() == twoDigitYear)
            yearIndex = 0;
        else if (runs.last() == twoDigitYear)
            yearIndex = runs.size() - 1;
    }

    std::optional<qint64> candidate;
    int candidates = 0;
    for (qsizetype i = 0; i < runs.size(); ++i) {
        if (i == yearIndex)
            continue;
        bool ok = false;
        const qint64 value = runs.at(i).toLongLong(&ok);
        // Zero and runs too long for 64 bits are passed over without making the number ambiguous.
        if (ok && value > 0) {
            candidate = value;
            ++candidates;
        }
    }
    // Two candidates give none rather than a guess: "12-7/2025" leaves both 12 and 7.
    return candidates == 1 ? candidate : std::nullopt;
}

std::optional<int> historicalInvoiceYear(const QString &text, const std::optional<InvoiceNumberFormat> &format)
{
    if (format && format->writesFourDigitYears()) {
        if (const std::optional<int> year = format->readYear(text))
            return year;
    }
    // The whole trimmed text must match, so "7/2025" gives 2025 but "INV-7/2025" gives none here.
    static const QRegularExpression plain(QStringLiteral("^[0-9]+/((?:19|20)[0-9]{2})$"));
    const QRegularExpressionMatch m = plain.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).toInt();
}

QString numberLabel(const database::Invoice &invoice)
{
    // Tested first, so a pro-forma is labelled by its id even when it carries a display number.
    if (InvoiceDocumentKind::fromDatabase(invoice.documentKind) == InvoiceDocumentKind::proforma)
        return QStringLiteral("PREDRAČUN-") + QString::number(invoice.id) + QLatin1Char('/') +
               QString::number(localYear(invoice.issueDate));
    if (invoice.displayNumber) {
        const QString trimmed = invoice.displayNumber->trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    // Both values are needed; with either absent the document is labelled as a draft, whatever its
    // status.
    if (invoice.invoiceNumber && invoice.invoiceYear)
        return QString::number(*invoice.invoiceNumber) + QLatin1Char('/') + QString::number(*invoice.invoiceYear);
    return QStringLiteral("Nacrt");
}

} // namespace korvik::invoices
