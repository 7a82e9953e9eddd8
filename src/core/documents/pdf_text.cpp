/*
 * Cleans the text of the runs, joins it into one string and breaks it into lines once, in the
 * constructor. The line positions kept in the layout then serve measuring, splitting and drawing
 * alike, so what was measured is what gets painted. Text that is blank throughout gets no layout,
 * and the other methods treat that as zero lines of zero height.
 */
#include "core/documents/pdf_text.h"

#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

namespace korvik::documents {

namespace {

// QTextLayout breaks lines only at U+2028; a stored "\r\n" or "\n" would otherwise show as
// a blank box, and other controls as nothing at all.
QString layoutText(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r') {
            // The line feed that follows adds the break, so "a\r\nb" gets one separator and not
            // two; a lone "\r" gets its own.
            if (i + 1 < text.size() && text.at(i + 1) == u'\n')
                continue;
            result += QChar::LineSeparator;
        } else if (c == u'\n' || c == QChar::ParagraphSeparator) {
            result += QChar::LineSeparator;
        } else if (c == u'\t') {
            result += QLatin1Char(' ');
        } else if (c.category() == QChar::Other_Control) {
            // Tested after carriage return, line feed and tab, which belong to this category too
            // and would be lost here.
            continue;
        } else {
            result += c;
        }
    }
    return result;
}

} // namespace

PdfTextBlock::PdfTextBlock(const QPaintDevice *device, const QString &text, const PdfTextStyle &style, double width)
    : PdfTextBlock(device, QList<PdfTextRun>{PdfTextRun{text}}, style, width)
{
}

PdfTextBlock::PdfTextBlock(const QPaintDevice *device, const QList<PdfTextRun> &runs, const PdfTextStyle &style,
                           double width)
    : m_runs(runs), m_style(style), m_width(width)
{
    QString text;
    QList<QTextLayout::FormatRange> formats;
    for (const PdfTextRun &run : runs) {
        const QString part = layoutText(run.text);
        if (part.isEmpty())
            continue;
        if (run.bold || run.italic || run.underline) {
            QTextLayout::FormatRange range;
            // Counted in the cleaned text, since dropped characters would shift offsets taken from
            // the run: after a plain "Ab", a bold "cd" gets start 2 and length 2.
            range.start = int(text.size());
            range.length = int(part.size());
            if (run.bold)
                range.format.setFontWeight(QFont::Bold);
            if (run.italic)
                range.format.setFontItalic(true);
            if (run.underline)
                range.format.setFontUnderline(true);
            formats << range;
        }
        text += part;
    }
    // Line separators count as whitespace, so text made only of breaks is empty too.
    if (text.trimmed().isEmpty())
        return;

    m_layout = std::make_shared<QTextLayout>(text, style.font, device);
    QTextOption option(style.alignment);
    // A word wider than the whole line is broken inside instead of running past the width.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_layout->setTextOption(option);
    m_layout->setFormats(formats);
    m_layout->setCacheEnabled(true);
    m_layout->beginLayout();
    double y = 0;
    for (QTextLine line = m_layout->createLine(); line.isValid(); line = m_layout->createLine()) {
        // Has to precede the reading of height() below, or the leading would be missing from the
        // distance between lines.
        line.setLeadingIncluded(true);
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    m_layout->endLayout();
}

int PdfTextBlock::lineCount() const
{
    return m_layout ? m_layout->lineCount() : 0;
}

double PdfTextBlock::height() const
{
    return height(0, lineCount());
}

double PdfTextBlock::height(int first, int last) const
{
    if (!m_layout || first >= last)
        return 0;
    const QTextLine top = m_layout->lineAt(first);
    const QTextLine bottom = m_layout->lineAt(last - 1);
    return bottom.y() + bottom.height() - top.y();
}

int PdfTextBlock::linesFitting(int first, double available) const
{
    const int count = lineCount();
    int last = first;
    while (last < count && height(first, last + 1) <= available)
        ++last;
    // With lines of 40, an available 100 gives 2 and an available 30 still gives 1; past the last
    // line the result is 0.
    return last == first && first < count ? 1 : last - first;
}

void PdfTextBlock::draw(QPainter &painter, QPointF topLeft, int first, int last) const
{
    if (!m_layout)
        return;
    if (last < 0 || last > lineCount())
        last = lineCount();
    if (first >= last)
        return;
    painter.save();
    painter.setPen(m_style.color);
    // Each line draws at its own y plus the origin, so the offset of the first line is taken off:
    // a line at 300 meant for 50 needs an origin of -250.
    const QPointF origin(topLeft.x(), topLeft.y() - m_layout->lineAt(first).y());
    for (int i = first; i < last; ++i)
        m_layout->lineAt(i).draw(&painter, origin);
    painter.restore();
}

} // namespace korvik::documents
