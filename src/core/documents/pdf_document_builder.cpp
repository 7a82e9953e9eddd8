/*
 * Collects content as closures, one list per page, and finish() replays them through one QPainter
 * into an in-memory PDF. The cursor is the state that text flow and hooks share: it starts at the
 * top of the content rectangle and moves down as content is placed. A new page resets it and then
 * runs the header hook before the start hook, and either may move it down again. Since painting
 * waits for finish(), whatever a closure uses must still exist then.
 */
#include "core/documents/pdf_document_builder.h"

#include "core/errors/errors.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace korvik::documents {

PdfDocumentBuilder::PdfDocumentBuilder(const QString &title, const QMarginsF &marginsMm, Orientation orientation)
    : m_buffer(std::make_unique<QBuffer>())
{
    m_buffer->open(QIODevice::WriteOnly);
    // The writer keeps a plain pointer to the buffer, so the buffer has to outlive it; the member
    // order in the class destroys the writer first.
    m_writer = std::make_unique<QPdfWriter>(m_buffer.get());
    // Set before the width and height are read below, because both are counted in dots of this
    // resolution: a 20 mm margin is 20 * 1200 / 25.4, about 945 units.
    m_writer->setResolution(resolution());
    // Margins are ours: the device's origin is the page's corner, so every block can be
    // placed and checked against the page itself.
    m_writer->setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4),
                    orientation == Orientation::landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                    QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    m_writer->setTitle(title);
    m_writer->setCreator(QStringLiteral("Trevalo - Korvik"));
    m_pageRect = QRectF(0, 0, m_writer->width(), m_writer->height());
    m_contentRect =
        m_pageRect.adjusted(mm(marginsMm.left()), mm(marginsMm.top()), -mm(marginsMm.right()), -mm(marginsMm.bottom()));
    m_pages.append(QList<Paint>());
    m_cursor = m_contentRect.top();
}

// Defined here, where QBuffer and QPdfWriter are complete types; the header only declares them,
// and unique_ptr needs the full type to delete.
PdfDocumentBuilder::~PdfDocumentBuilder() = default;

const QPaintDevice *PdfDocumentBuilder::device() const
{
    return m_writer.get();
}

PdfTextBlock PdfDocumentBuilder::text(const QList<PdfTextRun> &runs, const PdfTextStyle &style, double width) const
{
    return PdfTextBlock(m_writer.get(), runs, style, width);
}

PdfTextBlock PdfDocumentBuilder::text(const QString &text, const PdfTextStyle &style, double width) const
{
    return PdfTextBlock(m_writer.get(), text, style, width);
}

void PdfDocumentBuilder::setCursor(double y)
{
    // Clamping keeps remaining() from going negative when content runs past the bottom margin.
    m_cursor = qBound(m_contentRect.top(), y, m_contentRect.bottom());
}

void PdfDocumentBuilder::newPage()
{
    m_pages.append(QList<Paint>());
    m_cursor = m_contentRect.top();
    if (m_pageHeaderHook) {
        const std::function<void()> header = std::exchange(m_pageHeaderHook, nullptr);
        header();
        m_pageHeaderHook = header;
    }
    if (m_pageStartHook) {
        // The hook may place content, but must not recurse into another page start.
        const std::function<void()> hook = std::exchange(m_pageStartHook, nullptr);
        hook();
        m_pageStartHook = hook;
    }
}

void PdfDocumentBuilder::ensureSpace(double height)
{
    // At the top of a page a break would gain no room, so an oversized block stays where it is.
    if (height > remaining() && !atPageTop())
        newPage();
}

void PdfDocumentBuilder::setPageStartHook(std::function<void()> hook)
{
    m_pageStartHook = std::move(hook);
}

void PdfDocumentBuilder::setPageHeaderHook(std::function<void()> hook)
{
    m_pageHeaderHook = std::move(hook);
}

void PdfDocumentBuilder::paint(Paint paint)
{
    m_pages.last().append(std::move(paint));
}

void PdfDocumentBuilder::drawText(const PdfTextBlock &block, double x, double y, int first, int last)
{
    if (last < 0 || last > block.lineCount())
        last = block.lineCount();
    if (first >= last)
        return;
    m_records.append(PdfTextRecord{pageIndex(), QRectF(x, y, block.width(), block.height(first, last)), block.runs(),
                                   block.style().font});
    // The block is captured by value and its copy shares the layout, so the caller's block may be
    // gone by the time finish() runs.
    paint([block, x, y, first, last](QPainter &painter) { block.draw(painter, QPointF(x, y), first, last); });
}

void PdfDocumentBuilder::flowText(const PdfTextBlock &block, double x)
{
    int first = 0;
    const int count = block.lineCount();
    while (first < count) {
        // With equal lines, room for 4 here and 5 on each later page, a block of 10 is placed as
        // 4, 5 and 1. linesFitting() returns at least one line while any is left, so the loop ends
        // even when a line is taller than the page.
        if (block.height(first, first + 1) > remaining() && !atPageTop())
            newPage();
        const int fitting = block.linesFitting(first, remaining());
        drawText(block, x, m_cursor, first, first + fitting);
        advance(block.height(first, first + fitting));
        first += fitting;
        if (first < count)
            newPage();
    }
}

QByteArray PdfDocumentBuilder::finish(const PageDecoration &decoration)
{
    QPainter painter;
    if (!painter.begin(m_writer.get()))
        throw FileSystemError(QStringLiteral("PDF dokument nije moguće napraviti."), QString());
    painter.setRenderHint(QPainter::Antialiasing, true);
    const int count = pageCount();
    for (int page = 0; page < count; ++page) {
        // begin() already opened the first page, so only the later ones are requested.
        if (page > 0 && !m_writer->newPage())
            throw FileSystemError(QStringLiteral("PDF dokument nije moguće napraviti."), QString());
        for (const Paint &paint : std::as_const(m_pages[page]))
            paint(painter);
        if (decoration)
            decoration(painter, page, count);
    }
    // Ending the painter writes the rest of the PDF, so it must come before the buffer is closed
    // and its bytes are taken.
    if (!painter.end())
        throw FileSystemError(QStringLiteral("PDF dokument nije moguće napraviti."), QString());
    m_buffer->close();
    return m_buffer->data();
}

} // namespace korvik::documents
