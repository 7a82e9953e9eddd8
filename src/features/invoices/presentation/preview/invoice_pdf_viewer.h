#pragma once

#include <QByteArray>
#include <QList>
#include <QWidget>

class QBuffer;
class QLabel;
class QPdfDocument;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace korvik::invoices {

// A PDF on screen with paging and zoom: the pages one under the other, drawn by Qt PDF (over
// PDFium) at the width offered times the zoom, with the previous and next page, the page
// number, and zoom out, in and "fit to width". It keeps the bytes it shows.
class InvoicePdfViewer : public QWidget
{
    Q_OBJECT

public:
    static constexpr qreal minZoom = 0.5;
    static constexpr qreal maxZoom = 3.0;

    explicit InvoicePdfViewer(QByteArray bytes, QWidget *parent = nullptr);
    ~InvoicePdfViewer() override;

    QPdfDocument *document() const { return m_document; }
    int pageCount() const;
    int currentPage() const { return m_current; }
    qreal zoom() const { return m_zoom; }
    // The drawn page, or null.
    QLabel *pageView(int page) const { return m_pages.value(page); }
    void goToPage(int page);
    void zoomBy(qreal factor);
    void fitToWidth();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void renderPages();
    void followScroll();
    void updateControls();

    QByteArray m_bytes;
    QBuffer *m_buffer;
    QPdfDocument *m_document;
    QScrollArea *m_scroll;
    QVBoxLayout *m_column;
    QList<QLabel *> m_pages;
    QLabel *m_page;
    QToolButton *m_previous;
    QToolButton *m_next;
    qreal m_zoom = 1.0;
    int m_current = 0;
    int m_renderedWidth = -1;
};

} // namespace korvik::invoices
