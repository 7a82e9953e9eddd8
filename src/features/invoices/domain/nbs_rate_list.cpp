/*
 * Reads the exchange-rate page into a list and turns a row's texts into an integer rate per unit.
 * readNbsRateList sends the tokens once through a TableReader, which collects rows, and joins
 * their text for the heading patterns. Rows keep their numbers as text until ratePerUnitScaled
 * finds a currency and has nbsRatePerUnitScaled parse them. That lookup gives nothing unless the
 * rate table was closed.
 */
#include "features/invoices/domain/nbs_rate_list.h"

#include "features/invoices/domain/html_tokenizer.h"
#include "features/invoices/domain/money_math.h"

#include <QRegularExpression>

#include <algorithm>
#include <utility>

namespace korvik::invoices {

namespace {

// Column headings, list headings and codes compared in one form: blanks collapsed, upper case.
QString normalized(QStringView text)
{
    return collapseHtmlWhitespace(text).toUpper();
}

// Accepts ASCII digits only, where QChar::isDigit would also take those of other scripts. Empty
// text is refused.
bool isDigits(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// Positions of the needed columns within a row's cells; -1 means the heading was not seen.
struct Columns
{
    qsizetype currency = -1;
    qsizetype units = -1;
    qsizetype middle = -1;

    bool found() const { return currency >= 0 && units >= 0 && middle >= 0; }
};

// Expects cells already passed through normalized(), since the headings are compared exactly.
Columns columnsOf(const QStringList &cells)
{
    Columns columns;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        const QString &cell = cells[i];
        if (cell == QLatin1String("OZNAKA VALUTE"))
            columns.currency = i;
        else if (cell == QStringLiteral("VAŽI ZA") || cell == QLatin1String("VAZI ZA"))
            columns.units = i;
        else if (cell == QLatin1String("SREDNJI KURS"))
            columns.middle = i;
    }
    return columns;
}

// Rows and cells of the page's tables, gathered in one pass over the tokens.
class TableReader
{
public:
    void start(const QString &tag)
    {
        if (tag == QLatin1String("table")) {
            ++m_depth;
        } else if (tag == QLatin1String("tr")) {
            // HTML lets a page leave out the closing tags of rows and cells, so a new opening tag
            // also ends the one before.
            closeRow();
            m_inRow = true;
        } else if (tag == QLatin1String("td") || tag == QLatin1String("th")) {
            closeCell();
            if (m_inRow)
                m_inCell = true;
        }
    }

    void end(const QString &tag)
    {
        if (tag == QLatin1String("td") || tag == QLatin1String("th")) {
            closeCell();
        } else if (tag == QLatin1String("tr") || tag == QLatin1String("tbody") || tag == QLatin1String("thead")) {
            closeRow();
        } else if (tag == QLatin1String("table")) {
            // The last row must be closed before the depth drops, because closeRow compares
            // m_depth with m_headerDepth.
            closeRow();
            // Closing a table nested in the rate table does not complete it: only the depth at
            // which the heading row was found counts.
            if (m_depth > 0 && m_depth == m_headerDepth) {
                m_complete = true;
                m_headerDepth = -1;
            }
            // Kept at 0 or above, so a stray closing tag cannot shift the depth of later tables.
            m_depth = std::max(0, m_depth - 1);
        }
    }

    void text(const QString &text)
    {
        if (m_inCell)
            m_cell += text;
    }

    bool complete() const { return m_complete; }
    const QList<NbsRateRow> &rows() const { return m_rows; }

private:
    void closeCell()
    {
        if (!m_inCell)
            return;
        // An empty cell is added too; leaving it out would move the later cells under the wrong
        // headings.
        m_cells.append(normalized(m_cell));
        m_cell.clear();
        m_inCell = false;
    }

    void closeRow()
    {
        if (!m_inRow)
            return;
        // Takes in a last cell that has no closing tag before the row is evaluated.
        closeCell();
        m_inRow = false;
        // Empties m_cells on every path below, so a skipped row leaves nothing behind for the next
        // one.
        const QStringList cells = std::exchange(m_cells, {});
        // Only the first rate table counts: a page of two lists is not one list.
        if (m_complete)
            return;
        if (m_headerDepth < 0) {
            const Columns columns = columnsOf(cells);
            if (columns.found()) {
                m_columns = columns;
                m_headerDepth = m_depth;
            }
            return;
        }
        // Drops rows of a table nested inside the rate table.
        if (m_depth != m_headerDepth)
            return;
        // With the headings at positions 0, 2 and 4 a row needs 5 cells; a shorter one is skipped,
        // which keeps the indexing below in range.
        const qsizetype needed = std::max({m_columns.currency, m_columns.units, m_columns.middle}) + 1;
        if (cells.size() < needed)
            return;
        m_rows.append(NbsRateRow{cells[m_columns.currency], cells[m_columns.units], cells[m_columns.middle]});
    }

    int m_depth = 0;
    // -1 while no rate table is open: before its heading row is found and again after its end.
    int m_headerDepth = -1;
    bool m_complete = false;
    bool m_inRow = false;
    bool m_inCell = false;
    QString m_cell;
    QStringList m_cells;
    Columns m_columns;
    QList<NbsRateRow> m_rows;
};

// The text must be normalized, as the patterns are in upper case. Fields without a match keep
// their defaults.
void readHeading(const QString &text, NbsRateList &list)
{
    // The word boundary refuses a number of seven digits instead of reading its first six.
    static const QRegularExpression number(QStringLiteral("KURSNA LISTA BR\\.?\\s*(\\d{1,6})\\b"));
    static const QRegularExpression formed(
        QStringLiteral("FORMIRANA NA DAN\\s*(\\d{1,2})\\.\\s*(\\d{1,2})\\.\\s*(\\d{4})"));
    static const QRegularExpression middle(QStringLiteral("ZA ZVANI[ČC]NI SREDNJI KURS DINARA"));
    if (const auto match = number.match(text); match.hasMatch())
        list.number = match.captured(1).toInt();
    if (const auto match = formed.match(text); match.hasMatch()) {
        // The page gives day, month, year and QDate takes the reverse. An impossible day such as
        // 31.2. leaves formedOn absent.
        const QDate date(match.captured(3).toInt(), match.captured(2).toInt(), match.captured(1).toInt());
        if (date.isValid())
            list.formedOn = date;
    }
    list.middleRateList = middle.match(text).hasMatch();
}

} // namespace

std::optional<qint64> NbsRateList::ratePerUnitScaled(const QString &currency) const
{
    if (!tableComplete)
        return std::nullopt;
    const QString code = currency.trimmed().toUpper();
    for (const NbsRateRow &row : rows) {
        // The first row with the code decides: if its numbers cannot be read the result is absent,
        // and no later row is tried.
        if (row.currency == code)
            return nbsRatePerUnitScaled(row.middleRate, row.units);
    }
    return std::nullopt;
}

NbsRateList readNbsRateList(QStringView html)
{
    NbsRateList list;
    TableReader tables;
    // The headings are read from the whole text, so a heading split by markup
    // ("BR. <b>208</b>") still reads.
    QString text;
    for (const HtmlToken &token : tokenizeHtml(html)) {
        switch (token.kind) {
        case HtmlToken::Kind::StartTag:
            tables.start(token.name);
            break;
        case HtmlToken::Kind::EndTag:
            tables.end(token.name);
            break;
        case HtmlToken::Kind::Text:
            tables.text(token.text);
            // The added blank keeps the texts of neighbouring cells from running together;
            // normalized() collapses any surplus.
            text += token.text + QLatin1Char(' ');
            break;
        }
    }
    readHeading(normalized(text), list);
    list.tableComplete = tables.complete();
    list.rows = tables.rows();
    return list;
}

std::optional<qint64> nbsRatePerUnitScaled(QStringView middleRate, QStringView units)
{
    const QStringView unitText = units.trimmed();
    if (!isDigits(unitText) || unitText.size() > 6)
        return std::nullopt;
    const qint64 unitCount = unitText.toLongLong();
    // Zero units must stop here, since mulDivRoundHalfUp throws for a divisor that is not
    // positive.
    if (unitCount <= 0)
        return std::nullopt;

    QString text = middleRate.trimmed().toString();
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    if (comma >= 0) {
        // "1.234,5678": points before the comma only group thousands.
        QStringView whole = QStringView(text).left(comma);
        // "1.234,5678" splits into "1" and "234" and continues as "1234.5678".
        const QStringList groups = whole.toString().split(QLatin1Char('.'));
        for (qsizetype i = 1; i < groups.size(); ++i) {
            if (groups[i].size() != 3)
                return std::nullopt;
        }
        // A grouped number starts with one to three digits, so ".234,5" and "1234.567,8" are
        // refused.
        if (groups.size() > 1 && (groups[0].isEmpty() || groups[0].size() > 3))
            return std::nullopt;
        text = groups.join(QString()) + QLatin1Char('.') + text.mid(comma + 1);
    }
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? text : text.left(point);
    const QString decimals = point < 0 ? QString() : text.mid(point + 1);
    // A second comma or point ends up in the decimals and fails the digit check, as does "117,"
    // with none. Nine whole digits and six decimals make 15, well within 64 bits.
    if (!isDigits(whole) || whole.size() > 9 || (point >= 0 && !isDigits(decimals)) || decimals.size() > 6)
        return std::nullopt;

    // Pads the decimals to six places. "66,6648" gives the digits 666648 and a scale of 100;
    // divided by 100 units that is 666648.
    qint64 scale = 1;
    for (qsizetype i = decimals.size(); i < 6; ++i)
        scale *= 10;
    const qint64 digits = QString(whole + decimals).toLongLong();
    const qint64 rate = money::mulDivRoundHalfUp(digits, scale, unitCount, QStringLiteral("Kurs nije ispravan."));
    // Also catches a rate that rounds to nothing, such as "0,000001" for 100 units.
    if (rate <= 0)
        return std::nullopt;
    return rate;
}

} // namespace korvik::invoices
