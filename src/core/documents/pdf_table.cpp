/*
 * Turns columns and rows into paint operations and text on the document's current page, moving its
 * cursor down after each heading and row. begin() draws the heading and registers it as the
 * page-start hook, so each newPage() made by addRow() draws it again before the row goes on. Every
 * heading also renews the height and cursor position by which addRow() judges whether a row should
 * move. The order is begin(), rows, end(), and the document must outlive the table.
 */
#include "core/documents/pdf_table.h"

#include "core/documents/pdf_document_builder.h"

#include <QPainter>

#include <algorithm>

namespace korvik::documents {

PdfTable::PdfTable(PdfDocumentBuilder &document, QList<PdfTableColumn> columns, Look look, double left, double width)
    : m_document(document), m_columns(std::move(columns)), m_look(std::move(look)), m_left(left), m_width(width)
{
    for (const PdfTableColumn &column : std::as_const(m_columns))
        m_shareSum += column.widthShare;
}

PdfTable::~PdfTable()
{
    // The hook captures this table, so it must not stay in the document once the table is gone.
    if (m_open)
        m_document.setPageStartHook(nullptr);
}

double PdfTable::columnLeft(int column) const
{
    double x = m_left;
    for (int i = 0; i < column; ++i)
        x += columnWidth(i);
    return x;
}

double PdfTable::columnWidth(int column) const
{
    // Shares are relative: 1, 2 and 1 over a width of 400 give 100, 200 and 100, so column 2
    // starts 300 to the right of the table's left edge. A zero sum gives zero widths instead of a
    // division by zero.
    return m_shareSum > 0 ? m_width * m_columns.at(column).widthShare / m_shareSum : 0;
}

void PdfTable::begin()
{
    // A heading alone at the foot of a page helps nobody: keep room for it and a few lines.
    PdfTextBlock probe = m_document.text(QStringLiteral("Ag"), m_look.cell, m_width);
    // Reserves the height of three single-line rows in the cell style. This may start a page, so
    // the hook is set only after the first heading is drawn; set earlier, it would draw the
    // heading twice on that page.
    m_document.ensureSpace(3 * (probe.height() + 2 * m_look.paddingY));
    drawHeading();
    m_open = true;
    m_document.setPageStartHook([this] { drawHeading(); });
}

void PdfTable::end()
{
    if (!m_open)
        return;
    m_open = false;
    m_document.setPageStartHook(nullptr);
}

void PdfTable::drawHeading()
{
    QList<PdfTextBlock> blocks;
    double height = 0;
    for (int i = 0; i < m_columns.size(); ++i) {
        PdfTextStyle style = m_look.heading;
        style.alignment = m_columns.at(i).alignment;
        blocks << m_document.text(m_columns.at(i).heading, style, columnWidth(i) - 2 * m_look.paddingX);
        height = std::max(height, blocks.last().height());
    }
    height += 2 * m_look.paddingY;
    const double top = m_document.cursor();
    const QRectF band(m_left, top, m_width, height);
    const QColor fill = m_look.headingFill;
    // Queued before the heading texts, because operations paint in the order they were added and a
    // later band would cover them.
    m_document.paint([band, fill](QPainter &painter) { painter.fillRect(band, fill); });
    for (int i = 0; i < blocks.size(); ++i)
        m_document.drawText(blocks.at(i), columnLeft(i) + m_look.paddingX, top + m_look.paddingY);
    m_document.advance(height);
    // Both values describe the latest heading; addRow() reads them again after a page break.
    m_headingHeight = height;
    m_afterHeading = m_document.cursor();
}

void PdfTable::addRow(const QList<QList<PdfTextRun>> &cells, const QColor &fill)
{
    QList<PdfTextBlock> blocks;
    for (int i = 0; i < m_columns.size(); ++i) {
        PdfTextStyle style = m_look.cell;
        style.alignment = m_columns.at(i).alignment;
        blocks << m_document.text(i < cells.size() ? cells.at(i) : QList<PdfTextRun>(), style,
                                  columnWidth(i) - 2 * m_look.paddingX);
    }
    double rowHeight = 0;
    for (const PdfTextBlock &block : std::as_const(blocks))
        rowHeight = std::max(rowHeight, block.height());
    rowHeight += 2 * m_look.paddingY;
    // With a content height of 1000 and a heading of 100, this is 900. A row of 300 with 200
    // remaining moves to the next page, while a row of 950 starts here and is split, as moving
    // would not make it whole.
    const double freshCapacity = m_document.contentRect().height() - m_headingHeight;
    if (rowHeight > m_document.remaining() && rowHeight <= freshCapacity && !atFreshPage())
        m_document.newPage();

    // A row taller than a fresh page is drawn in parts, each page taking the lines of every
    // cell that fit.
    QList<int> next(blocks.size(), 0);
    bool drawn = false;
    // The first pass runs even when no cell has text, so an empty row still gets its padding and
    // rule.
    while (!drawn || nextLinesLeft(blocks, next)) {
        if (drawn)
            m_document.newPage();
        drawn = true;
        double nextLine = 0;
        for (int i = 0; i < blocks.size(); ++i)
            nextLine = std::max(nextLine, blocks.at(i).height(next.at(i), next.at(i) + 1));
        if (nextLine + 2 * m_look.paddingY > m_document.remaining() && !atFreshPage())
            m_document.newPage();
        const double top = m_document.cursor();
        const double available = m_document.remaining() - 2 * m_look.paddingY;
        // The part is measured before anything is drawn, so a fill goes behind its text.
        QList<int> counts(blocks.size(), 0);
        double partHeight = 0;
        for (int i = 0; i < blocks.size(); ++i) {
            const PdfTextBlock &block = blocks.at(i);
            if (next.at(i) >= block.lineCount())
                continue;
            // A cell with lines left yields at least one, so every pass makes progress and the
            // loop ends.
            counts[i] = block.linesFitting(next.at(i), available);
            // The tallest share among the cells sets the height of this part; a cell that has run
            // out of lines adds nothing.
            partHeight = std::max(partHeight, block.height(next.at(i), next.at(i) + counts.at(i)));
        }
        const double bottom = top + partHeight + 2 * m_look.paddingY;
        const double left = m_left;
        const double right = m_left + m_width;
        if (fill.isValid()) {
            const QRectF band(left, top, m_width, bottom - top);
            m_document.paint([band, fill](QPainter &painter) { painter.fillRect(band, fill); });
        }
        for (int i = 0; i < blocks.size(); ++i) {
            if (counts.at(i) == 0)
                continue;
            m_document.drawText(blocks.at(i), columnLeft(i) + m_look.paddingX, top + m_look.paddingY, next.at(i),
                                next.at(i) + counts.at(i));
            // Marks where this cell goes on in the next part, after a page break.
            next[i] += counts.at(i);
        }
        // Copied to locals so that the closure holds plain values and not the table, which may be
        // destroyed before finish() paints.
        const QColor rule = m_look.rule;
        const double ruleWidth = m_look.ruleWidth;
        m_document.paint([=](QPainter &painter) {
            painter.save();
            painter.setPen(QPen(rule, ruleWidth));
            painter.drawLine(QPointF(left, bottom), QPointF(right, bottom));
            painter.restore();
        });
        // The next row or part starts at the rule; the document clamps the position to the content
        // bottom.
        m_document.setCursor(bottom);
    }
}

bool PdfTable::nextLinesLeft(const QList<PdfTextBlock> &blocks, const QList<int> &next)
{
    for (int i = 0; i < blocks.size(); ++i) {
        if (next.at(i) < blocks.at(i).lineCount())
            return true;
    }
    return false;
}

bool PdfTable::atFreshPage() const
{
    // True from the drawing of a heading until a row moves the cursor past it.
    return m_document.cursor() <= m_afterHeading;
}

} // namespace korvik::documents
