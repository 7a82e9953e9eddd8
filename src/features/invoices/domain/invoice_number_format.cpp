/*
 * Writes invoice numbers from a company's numbering settings and reads the sequence or year back
 * out of such numbers. Writing and reading walk the same element order, skip an empty label and
 * join through joinParts, so a change to one side must be made to the other. For reading, matcher
 * builds an anchored expression from fragments chosen by the caller: readSequence fixes the year
 * and captures the sequence, readYear does the reverse.
 */
#include "features/invoices/domain/invoice_number_format.h"

#include "core/database/rows/company.h"

#include <QRegularExpression>

#include <algorithm>

namespace korvik::invoices {

namespace {

// No qint64 has more digits; a larger stored width would only allocate.
constexpr qint64 kMaxSequenceDigits = 19;

// Empty parts are kept by the split, so an empty stored order yields a single sequence element
// rather than an empty list.
QList<InvoiceNumberFormat::Element> parseOrder(const QString &stored)
{
    QList<InvoiceNumberFormat::Element> order;
    for (const QString &part : stored.split(QLatin1Char(','))) {
        const QString code = part.trimmed();
        if (code == QLatin1String("label"))
            order.append(InvoiceNumberFormat::Element::label);
        else if (code == QLatin1String("year"))
            order.append(InvoiceNumberFormat::Element::year);
        else
            order.append(InvoiceNumberFormat::Element::sequence);
    }
    return order;
}

// The first and second part joined by the first separator, every later one by the second.
QString joinParts(const QStringList &parts, const QString &separator1, const QString &separator2)
{
    QString text;
    // Separators go by position among the parts that remain, not by element: when an empty label
    // leads the order, sequence and year are joined by the first separator.
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            text += i == 1 ? separator1 : separator2;
        text += parts.at(i);
    }
    return text;
}

std::optional<qint64> positiveNumber(const QString &digits)
{
    bool ok = false;
    // The conversion fails for digits beyond the 64-bit range, and "000" reads as 0; both give
    // none.
    const qint64 value = digits.toLongLong(&ok);
    if (!ok || value <= 0)
        return std::nullopt;
    return value;
}

} // namespace

InvoiceNumberFormat::InvoiceNumberFormat()
    : m_order{Element::sequence, Element::year}, m_separator1(QStringLiteral("/"))
{
}

InvoiceNumberFormat::InvoiceNumberFormat(QString label, qint64 sequenceDigits, qint64 yearDigits, QList<Element> order,
                                         QString separator1, QString separator2)
    : m_label(label.trimmed()), m_sequenceDigits(sequenceDigits), m_yearDigits(yearDigits), m_order(std::move(order)),
      m_separator1(std::move(separator1)), m_separator2(std::move(separator2))
{
}

InvoiceNumberFormat InvoiceNumberFormat::fromCompany(const database::Company &company)
{
    return InvoiceNumberFormat(company.invoiceNumberPrefix, company.invoiceNumberDigits, company.invoiceYearDigits,
                               parseOrder(company.invoiceNumberOrder), company.invoiceSeparator1,
                               company.invoiceSeparator2);
}

QString InvoiceNumberFormat::yearText(int year) const
{
    // The second remainder keeps the result between 0 and 99 for negative years too; 2005 gives 5,
    // padded to "05". Any setting other than 2 means four digits.
    if (m_yearDigits == 2)
        return QString::number(((year % 100) + 100) % 100).rightJustified(2, QLatin1Char('0'));
    return QString::number(year).rightJustified(4, QLatin1Char('0'));
}

QString InvoiceNumberFormat::format(qint64 number, int year) const
{
    // Clamping before the cast keeps an oversized stored width from wrapping in int. Padding never
    // shortens: with width 3, 7 becomes "007" and 1234 stays "1234".
    const int width = static_cast<int>(std::clamp<qint64>(m_sequenceDigits, 0, kMaxSequenceDigits));
    QStringList parts;
    for (const Element element : m_order) {
        switch (element) {
        case Element::label:
            if (!m_label.isEmpty())
                parts << m_label;
            break;
        case Element::sequence:
            parts << QString::number(number).rightJustified(width, QLatin1Char('0'));
            break;
        case Element::year:
            parts << yearText(year);
            break;
        }
    }
    // An order holding just a label that is empty leaves no parts; the bare number then stands in
    // for an empty text.
    return parts.isEmpty() ? QString::number(number) : joinParts(parts, m_separator1, m_separator2);
}

bool InvoiceNumberFormat::writesFourDigitYears() const
{
    return m_yearDigits != 2 && m_order.contains(Element::year);
}

QRegularExpression InvoiceNumberFormat::matcher(const Fragments &fragments) const
{
    // A repeated sequence or year element must repeat the first one's digits.
    QStringList parts;
    // A named group may be defined once in a pattern, so later occurrences use the "again"
    // fragment, which can refer back to the first.
    bool sequenceSeen = false;
    bool yearSeen = false;
    for (const Element element : m_order) {
        switch (element) {
        case Element::label:
            // Label and separators are escaped so that characters such as "." or "+" match
            // themselves.
            if (!m_label.isEmpty())
                parts << QRegularExpression::escape(m_label);
            break;
        case Element::sequence:
            parts << (sequenceSeen ? fragments.sequenceAgain : fragments.sequence);
            sequenceSeen = true;
            break;
        case Element::year:
            parts << (yearSeen ? fragments.yearAgain : fragments.year);
            yearSeen = true;
            break;
        }
    }
    const QString pattern =
        joinParts(parts, QRegularExpression::escape(m_separator1), QRegularExpression::escape(m_separator2));
    return QRegularExpression(QLatin1Char('^') + pattern + QLatin1Char('$'));
}

std::optional<qint64> InvoiceNumberFormat::readSequence(const QString &text, int year) const
{
    // Without this element the expression would have no group to capture from.
    if (!m_order.contains(Element::sequence))
        return std::nullopt;
    // The year is literal text here, so its repeat needs no back reference. For 2025,
    // "INV-007/2025" captures "007" and returns 7; for 2024 it does not match. The padding width
    // is not checked, so "INV-7/2025" also gives 7.
    const QString yearPattern = QRegularExpression::escape(yearText(year));
    const QRegularExpressionMatch m =
        matcher({QStringLiteral("(?<sequence>[0-9]+)"), QStringLiteral("\\k<sequence>"), yearPattern, yearPattern})
            .match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    return positiveNumber(m.captured(QStringLiteral("sequence")));
}

std::optional<int> InvoiceNumberFormat::readYear(const QString &text) const
{
    if (!writesFourDigitYears())
        return std::nullopt;
    const QString anyDigits = QStringLiteral("[0-9]+");
    // With an empty separator, "72025" still splits into 7 and 2025, because the end anchor makes
    // the digit run give back the last four digits.
    const QRegularExpressionMatch m =
        matcher({anyDigits, anyDigits, QStringLiteral("(?<year>(?:19|20)[0-9]{2})"), QStringLiteral("\\k<year>")})
            .match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(QStringLiteral("year")).toInt();
}

} // namespace korvik::invoices
