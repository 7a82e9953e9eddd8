#pragma once

#include <QByteArray>
#include <QWidget>

class QBuffer;
class QLabel;
class QPdfDocument;
class QPdfView;
class QToolButton;

namespace korvik::invoices {

// A PDF on screen with paging and zoom (Qt PDF, over PDFium): the pages one under the other,
// fitted to the width, with the previous and next page, the page number and zoom out, in and
// "fit to width". It keeps the bytes it shows.
class InvoicePdfViewer : public QWidget
{
    Q_OBJECT

public:
    explicit InvoicePdfViewer(QByteArray bytes, QWidget *parent = nullptr);
    ~InvoicePdfViewer() override;

    QPdfDocument *document() const { return m_document; }
    QPdfView *view() const { return m_view; }
    int pageCount() const;
    int currentPage() const;
    void goToPage(int page);
    void zoomBy(qreal factor);
    void fitToWidth();

private:
    void updateControls();

    QByteArray m_bytes;
    QBuffer *m_buffer;
    QPdfDocument *m_document;
    QPdfView *m_view;
    QLabel *m_page;
    QToolButton *m_previous;
    QToolButton *m_next;
};

} // namespace korvik::invoices
