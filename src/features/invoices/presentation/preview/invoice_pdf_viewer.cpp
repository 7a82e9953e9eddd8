#include "features/invoices/presentation/preview/invoice_pdf_viewer.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace korvik::invoices {

namespace {

constexpr qreal kMinZoom = 0.25;
constexpr qreal kMaxZoom = 4.0;

QToolButton *toolButton(const QString &text, const QString &tip, const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setObjectName(name);
    button->setAutoRaise(true);
    return button;
}

} // namespace

InvoicePdfViewer::InvoicePdfViewer(QByteArray bytes, QWidget *parent)
    : QWidget(parent), m_bytes(std::move(bytes)), m_buffer(new QBuffer(this)), m_document(new QPdfDocument(this)),
      m_view(new QPdfView(this))
{
    // The document reads from the buffer for as long as it is open: both live with the viewer.
    m_buffer->setData(m_bytes);
    m_buffer->open(QIODevice::ReadOnly);
    m_document->load(m_buffer);
    m_view->setObjectName(QStringLiteral("invoicePdfView"));
    m_view->setDocument(m_document);
    m_view->setPageMode(QPdfView::PageMode::MultiPage);
    m_view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    m_view->setPageSpacing(8);

    auto *bar = new QWidget(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_previous =
        toolButton(QStringLiteral("‹"), QStringLiteral("Prethodna strana"), QStringLiteral("pdfPrevious"), bar);
    m_next = toolButton(QStringLiteral("›"), QStringLiteral("Sledeća strana"), QStringLiteral("pdfNext"), bar);
    m_page = new QLabel(bar);
    m_page->setObjectName(QStringLiteral("pdfPage"));
    QToolButton *zoomOut = toolButton(QStringLiteral("−"), QStringLiteral("Umanji"), QStringLiteral("pdfZoomOut"), bar);
    QToolButton *zoomIn = toolButton(QStringLiteral("+"), QStringLiteral("Uvećaj"), QStringLiteral("pdfZoomIn"), bar);
    QToolButton *fit =
        toolButton(QStringLiteral("↔"), QStringLiteral("Prilagodi širini"), QStringLiteral("pdfFit"), bar);
    row->addWidget(m_previous);
    row->addWidget(m_page);
    row->addWidget(m_next);
    row->addStretch(1);
    row->addWidget(zoomOut);
    row->addWidget(zoomIn);
    row->addWidget(fit);
    connect(m_previous, &QToolButton::clicked, this, [this] { goToPage(currentPage() - 1); });
    connect(m_next, &QToolButton::clicked, this, [this] { goToPage(currentPage() + 1); });
    connect(zoomOut, &QToolButton::clicked, this, [this] { zoomBy(1 / 1.25); });
    connect(zoomIn, &QToolButton::clicked, this, [this] { zoomBy(1.25); });
    connect(fit, &QToolButton::clicked, this, &InvoicePdfViewer::fitToWidth);
    connect(m_view->pageNavigator(), &QPdfPageNavigator::currentPageChanged, this, &InvoicePdfViewer::updateControls);
    connect(m_document, &QPdfDocument::pageCountChanged, this, &InvoicePdfViewer::updateControls);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(bar);
    column->addWidget(m_view, 1);
    updateControls();
}

InvoicePdfViewer::~InvoicePdfViewer()
{
    // The document closes when it is deleted and reports its page count dropping to 0; by
    // then this widget's labels are gone, so it must not be heard any more.
    disconnect(m_document, nullptr, this, nullptr);
    m_view->setDocument(nullptr);
}

int InvoicePdfViewer::pageCount() const
{
    return m_document->pageCount();
}

int InvoicePdfViewer::currentPage() const
{
    return m_view->pageNavigator()->currentPage();
}

void InvoicePdfViewer::goToPage(int page)
{
    if (page < 0 || page >= pageCount())
        return;
    m_view->pageNavigator()->jump(page, QPointF(), m_view->pageNavigator()->currentZoom());
    updateControls();
}

void InvoicePdfViewer::zoomBy(qreal factor)
{
    const qreal zoom = std::clamp(m_view->zoomFactor() * factor, kMinZoom, kMaxZoom);
    m_view->setZoomMode(QPdfView::ZoomMode::Custom);
    m_view->setZoomFactor(zoom);
}

void InvoicePdfViewer::fitToWidth()
{
    m_view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
}

void InvoicePdfViewer::updateControls()
{
    const int count = pageCount();
    const int page = currentPage();
    m_page->setText(count > 0 ? QStringLiteral("Strana %1 / %2").arg(page + 1).arg(count) : QString());
    m_previous->setEnabled(page > 0);
    m_next->setEnabled(page + 1 < count);
}

} // namespace korvik::invoices
