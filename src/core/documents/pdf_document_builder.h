#pragma once

#include "core/documents/pdf_text.h"

#include <QByteArray>
#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>

class QBuffer;
class QPainter;
class QPdfWriter;

namespace korvik::documents {

// One text block as it was placed: what a baseline or a test needs to know of the drawn
// text without reading the PDF back.
struct PdfTextRecord
{
    int page = 0;
    QRectF rect;
    QList<PdfTextRun> runs;
    QFont font;
};

// The small layout helper of our PDFs: an A4 page flow (portrait or landscape) over QPdfWriter. Content is
// laid out first (paint operations are collected per page, so the number of pages is known
// before anything is painted) and written by finish(), which also draws each page's
// decoration such as "Strana N / M". Geometry is in device units (resolution() dots per
// inch); mm() and pt() convert. Everything runs on the calling thread: build a document on
// a worker thread, never share one between threads.
class PdfDocumentBuilder
{
public:
    using Paint = std::function<void(QPainter &)>;
    using PageDecoration = std::function<void(QPainter &, int pageIndex, int pageCount)>;

    enum class Orientation { portrait, landscape };

    // Margins of the flowing content in millimetres; A4 portrait unless told otherwise
    // (landscape is 841.89 x 595.28 pt).
    PdfDocumentBuilder(const QString &title, const QMarginsF &marginsMm,
                       Orientation orientation = Orientation::portrait);
    ~PdfDocumentBuilder();
    PdfDocumentBuilder(const PdfDocumentBuilder &) = delete;
    PdfDocumentBuilder &operator=(const PdfDocumentBuilder &) = delete;

    const QPaintDevice *device() const;
    static constexpr int resolution() { return 1200; }
    static double mm(double millimetres) { return millimetres * resolution() / 25.4; }
    static double pt(double points) { return points * resolution() / 72.0; }

    QRectF pageRect() const { return m_pageRect; }
    QRectF contentRect() const { return m_contentRect; }

    // A text block at this width on this document's device.
    PdfTextBlock text(const QList<PdfTextRun> &runs, const PdfTextStyle &style, double width) const;
    PdfTextBlock text(const QString &text, const PdfTextStyle &style, double width) const;

    // The flow: the cursor runs down the content rectangle of the current page.
    double cursor() const { return m_cursor; }
    void setCursor(double y);
    void advance(double dy) { setCursor(m_cursor + dy); }
    double remaining() const { return m_contentRect.bottom() - m_cursor; }
    bool atPageTop() const { return m_cursor <= m_contentRect.top(); }
    int pageIndex() const { return int(m_pages.size()) - 1; }
    int pageCount() const { return int(m_pages.size()); }
    // Starts the next page; the page-start hook runs on it (a table repeats its heading).
    void newPage();
    // A new page when `height` does not fit below the cursor and the cursor is not already
    // at the top of a page.
    void ensureSpace(double height);
    void setPageStartHook(std::function<void()> hook);
    // Runs on every new page before the page-start hook: a running header above a table
    // whose heading the start hook repeats.
    void setPageHeaderHook(std::function<void()> hook);

    // Adds a paint operation to the current page.
    void paint(Paint paint);
    // Draws lines [first, last) of the block at (x, cursor) on the current page and records
    // them; does not move the cursor.
    void drawText(const PdfTextBlock &block, double x, double y, int first = 0, int last = -1);
    // Places the whole block at x below the cursor, its lines flowing over as many pages as
    // they need, and moves the cursor below it.
    void flowText(const PdfTextBlock &block, double x);

    const QList<PdfTextRecord> &textRecords() const { return m_records; }

    // Paints every page, each with its decoration, and returns the PDF. Throws
    // FileSystemError when the writer fails.
    QByteArray finish(const PageDecoration &decoration = {});

private:
    std::unique_ptr<QBuffer> m_buffer;
    std::unique_ptr<QPdfWriter> m_writer;
    QRectF m_pageRect;
    QRectF m_contentRect;
    double m_cursor = 0;
    QList<QList<Paint>> m_pages;
    QList<PdfTextRecord> m_records;
    std::function<void()> m_pageStartHook;
    std::function<void()> m_pageHeaderHook;
};

} // namespace korvik::documents
