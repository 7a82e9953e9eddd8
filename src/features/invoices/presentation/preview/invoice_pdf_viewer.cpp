#include "features/invoices/presentation/preview/invoice_pdf_viewer.h"

#include <QBuffer>
#include <QEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPdfDocument>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace korvik::invoices {

namespace {

constexpr int kPageGap = 8;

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

// The rendered page (ARGB32, transparent where it has no ink) over white paper, in place
// and opaque: the blend QPainter makes of it drawn over white (premultiplied, then the rest
// of white), in one pass and without a second page-sized image; an opaque image also goes
// into a pixmap without a scan for transparent pixels.
QImage onWhite(QImage page)
{
    if (page.format() != QImage::Format_ARGB32)
        page.convertTo(QImage::Format_ARGB32);
    // Most of a page is bare paper or full ink; the rest is blended two channels to a word,
    // as qPremultiply() does.
    auto *pixels = reinterpret_cast<QRgb *>(page.bits());
    const qsizetype count = page.sizeInBytes() / qsizetype(sizeof(QRgb));
    for (qsizetype i = 0; i < count; ++i) {
        const QRgb pixel = pixels[i];
        const uint alpha = pixel >> 24;
        if (alpha == 0) {
            pixels[i] = 0xffffffffu;
        } else if (alpha != 255) {
            uint redBlue = (pixel & 0x00ff00ffu) * alpha;
            redBlue = ((redBlue + ((redBlue >> 8) & 0x00ff00ffu) + 0x00800080u) >> 8) & 0x00ff00ffu;
            uint green = ((pixel >> 8) & 0xffu) * alpha;
            green = ((green + (green >> 8) + 0x80u) >> 8) & 0xffu;
            pixels[i] = 0xff000000u | (redBlue + (green << 8) + (255 - alpha) * 0x00010101u);
        }
    }
    page.reinterpretAsFormat(QImage::Format_RGB32);
    return page;
}

} // namespace

InvoicePdfViewer::InvoicePdfViewer(QByteArray bytes, QWidget *parent)
    : QWidget(parent), m_bytes(std::move(bytes)), m_buffer(new QBuffer(this)), m_document(new QPdfDocument(this)),
      m_scroll(new QScrollArea(this))
{
    // The document reads from the buffer for as long as it is open: both live with the viewer.
    m_buffer->setData(m_bytes);
    m_buffer->open(QIODevice::ReadOnly);
    m_document->load(m_buffer);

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
    connect(m_previous, &QToolButton::clicked, this, [this] { goToPage(m_current - 1); });
    connect(m_next, &QToolButton::clicked, this, [this] { goToPage(m_current + 1); });
    connect(zoomOut, &QToolButton::clicked, this, [this] { zoomBy(1 / 1.25); });
    connect(zoomIn, &QToolButton::clicked, this, [this] { zoomBy(1.25); });
    connect(fit, &QToolButton::clicked, this, &InvoicePdfViewer::fitToWidth);

    auto *pages = new QWidget;
    pages->setObjectName(QStringLiteral("invoicePdfPages"));
    m_column = new QVBoxLayout(pages);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(kPageGap);
    for (int i = 0; i < m_document->pageCount(); ++i) {
        auto *page = new QLabel(pages);
        page->setObjectName(QStringLiteral("invoicePdfPage-%1").arg(i + 1));
        page->setAlignment(Qt::AlignCenter);
        m_column->addWidget(page, 0, Qt::AlignHCenter);
        m_pages.append(page);
    }
    m_column->addStretch(1);
    m_scroll->setObjectName(QStringLiteral("invoicePdfView"));
    m_scroll->setWidget(pages);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setBackgroundRole(QPalette::Mid);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &InvoicePdfViewer::followScroll);
    m_scroll->viewport()->installEventFilter(this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(bar);
    column->addWidget(m_scroll, 1);
    updateControls();
}

InvoicePdfViewer::~InvoicePdfViewer()
{
    // The document reports its page count dropping to 0 as it closes; nothing here listens.
    disconnect(m_document, nullptr, this, nullptr);
}

int InvoicePdfViewer::pageCount() const
{
    return int(m_pages.size());
}

bool InvoicePdfViewer::eventFilter(QObject *watched, QEvent *event)
{
    // The pages follow the width the scroll area's viewport has once it is laid out, which
    // comes after this widget's own resize.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        renderPages();
    return QWidget::eventFilter(watched, event);
}

void InvoicePdfViewer::renderPages()
{
    const int available = std::max(1, m_scroll->viewport()->width() - 2 * kPageGap);
    const int width = int(std::lround(available * m_zoom));
    if (width == m_renderedWidth)
        return;
    m_renderedWidth = width;
    const qreal ratio = devicePixelRatioF();
    for (int i = 0; i < pageCount(); ++i) {
        const QSizeF points = m_document->pagePointSize(i);
        if (points.width() <= 0)
            continue;
        const QSize size(width, int(std::lround(width * points.height() / points.width())));
        QImage image = m_document->render(i, size * ratio);
        // The page is paper: a transparent background would show the frame's colour through.
        QImage paper = onWhite(std::move(image));
        paper.setDevicePixelRatio(ratio);
        m_pages[i]->setPixmap(QPixmap::fromImage(std::move(paper)));
    }
}

void InvoicePdfViewer::goToPage(int page)
{
    if (page < 0 || page >= pageCount())
        return;
    m_current = page;
    m_scroll->verticalScrollBar()->setValue(m_pages[page]->y());
    updateControls();
}

void InvoicePdfViewer::followScroll()
{
    const int top = m_scroll->verticalScrollBar()->value();
    int current = 0;
    for (int i = 0; i < pageCount(); ++i)
        if (m_pages[i]->y() <= top + kPageGap)
            current = i;
    if (current != m_current) {
        m_current = current;
        updateControls();
    }
}

void InvoicePdfViewer::zoomBy(qreal factor)
{
    m_zoom = std::clamp(m_zoom * factor, minZoom, maxZoom);
    renderPages();
}

void InvoicePdfViewer::fitToWidth()
{
    m_zoom = 1.0;
    renderPages();
}

void InvoicePdfViewer::updateControls()
{
    const int count = pageCount();
    m_page->setText(count > 0 ? QStringLiteral("Strana %1 / %2").arg(m_current + 1).arg(count) : QString());
    m_previous->setEnabled(m_current > 0);
    m_next->setEnabled(m_current + 1 < count);
}

} // namespace korvik::invoices
