/*
 * Arranges a form, a preview and a bottom bar, with the form and preview in separate scroll areas.
 * The constructor builds both areas once; after that only the preview widget moves, into its own
 * area when the workspace is wide or below the form when it is narrow. Resizes go through
 * applyLayout, inset changes through applyInset, and layout requests from the bar's content
 * through the event filter. All three end in fitBottomBar, which sets the bar's height from the
 * current width, inset and margins.
 */
#include "app/design/document_workspace.h"

#include "app/design/design_colors.h"
#include "app/design/lumeno_design.h"
#include "app/design/scroll_content_guard.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace korvik::design {

namespace {

// The content is resized to the viewport's width and scrolls only vertically. The scroll area
// takes ownership of it.
QScrollArea *makeVerticalScroll(const QString &name, QWidget *content, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setObjectName(name);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    guardScrollContentRequests(scroll);
    return scroll;
}

// The bar's surface with its top border in the outline variant.
class BottomBarFrame final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        const DesignColors colors = DesignColors::of(this);
        QPainter painter(this);
        painter.fillRect(rect(), colors.surface);
        painter.fillRect(QRect(0, 0, width(), 1), colors.outlineVariant);
    }
};

} // namespace

DocumentWorkspace::DocumentWorkspace(const QList<QWidget *> &formChildren, QWidget *preview, QWidget *bottomBar,
                                     QWidget *parent)
    : QWidget(parent), m_preview(preview), m_bottomBar(bottomBar)
{
    setObjectName(QStringLiteral("document-workspace"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto *areas = new QHBoxLayout;
    areas->setContentsMargins(0, 0, 0, 0);
    areas->setSpacing(0);
    root->addLayout(areas, 1);

    auto *formContent = new QWidget;
    formContent->setObjectName(QStringLiteral("document-form-content"));
    m_formLayout = new QVBoxLayout(formContent);
    m_formLayout->setSpacing(0);
    for (QWidget *child : formChildren)
        m_formLayout->addWidget(child);
    // This gap separates the form from the preview when they are stacked. It also marks where the
    // preview is inserted, so it must stay in the form layout even while hidden.
    m_previewGap = new QWidget(formContent);
    m_previewGap->setObjectName(QStringLiteral("document-preview-gap"));
    m_previewGap->setFixedHeight(16);
    m_formLayout->addWidget(m_previewGap);
    m_formLayout->addStretch(1);
    m_formScroll = makeVerticalScroll(QStringLiteral("document-form-scroll"), formContent, this);
    // The 7:4 split applies only while the preview area is visible; once that is hidden, the form
    // area takes the full width.
    areas->addWidget(m_formScroll, 7);

    auto *previewContent = new QWidget;
    previewContent->setObjectName(QStringLiteral("document-preview-content"));
    m_previewLayout = new QVBoxLayout(previewContent);
    m_previewLayout->setSpacing(0);
    // The stretch stays last: the preview is inserted before it and so sits at the top of its
    // area.
    m_previewLayout->addStretch(1);
    m_previewScroll = makeVerticalScroll(QStringLiteral("document-preview-scroll"), previewContent, this);
    areas->addWidget(m_previewScroll, 4);

    m_barFrame = new BottomBarFrame(this);
    m_barFrame->setObjectName(QStringLiteral("document-bottom-bar"));
    m_barLayout = new QVBoxLayout(m_barFrame);
    m_barLayout->setSpacing(0);
    m_barScroll = makeVerticalScroll(QStringLiteral("document-bottom-bar-scroll"), bottomBar, m_barFrame);
    // The bar's surface shows through; setWidget turned the content's filling on.
    m_barScroll->viewport()->setAutoFillBackground(false);
    bottomBar->setAutoFillBackground(false);
    m_barLayout->addWidget(m_barScroll);
    root->addWidget(m_barFrame);
    // A change inside the bar's content does not resize the workspace, so its layout requests are
    // watched to refit the bar.
    bottomBar->installEventFilter(this);

    // The callback uses the form, preview and bar layouts, so it is registered after they have
    // been created.
    LumenoDesign::onPageInsetChanged(this, [this](int inset) { applyInset(inset); });
    applyLayout();
}

void DocumentWorkspace::applyInset(int inset)
{
    m_inset = inset;
    m_formLayout->setContentsMargins(inset, inset, inset, inset);
    // There is no left margin because the form's right inset already separates the two areas.
    m_previewLayout->setContentsMargins(0, inset, inset, inset);
    // The 1 px border sits above the 10 of padding.
    m_barLayout->setContentsMargins(inset, 11, inset, 10);
    // The inset narrows the bar's content, which can change the height it needs.
    fitBottomBar();
}

void DocumentWorkspace::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyLayout();
}

bool DocumentWorkspace::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_bottomBar && event->type() == QEvent::LayoutRequest)
        fitBottomBar();
    // The request is only observed, not consumed, so the content still handles it.
    return QWidget::eventFilter(watched, event);
}

void DocumentWorkspace::applyLayout()
{
    // A width of exactly sideBySideWidth already counts as side by side.
    const bool sideBySide = width() >= sideBySideWidth;
    // Widgets move only when the arrangement changes, not on every resize. m_placed forces the
    // first placement even if m_sideBySide already matches.
    if (!m_placed || sideBySide != m_sideBySide) {
        m_placed = true;
        m_sideBySide = sideBySide;
        // Move the preview between the two areas; take it out of its old layout first so
        // that Qt does not complain about a widget in two layouts.
        m_formLayout->removeWidget(m_preview);
        m_previewLayout->removeWidget(m_preview);
        if (sideBySide) {
            m_previewLayout->insertWidget(0, m_preview);
        } else {
            // The position is looked up because the number of form children varies. With three
            // children the gap is at index 3 and the preview goes in at 4, ahead of the stretch.
            const int afterGap = m_formLayout->indexOf(m_previewGap) + 1;
            m_formLayout->insertWidget(afterGap, m_preview);
        }
        m_previewGap->setVisible(!sideBySide);
        m_previewScroll->setVisible(sideBySide);
        // Moving to another parent can leave a widget hidden, so it is shown explicitly.
        m_preview->show();
    }
    fitBottomBar();
}

// Gives the bar its natural height up to a share of the workspace height; beyond that its content
// scrolls. With content 60 high and margins of 11 and 10 the natural height is 81, so a cap of 70
// gives a bar of 70.
void DocumentWorkspace::fitBottomBar()
{
    // The width left between the insets, for example 1000 - 2 * 24 = 952, and never negative while
    // the workspace is still tiny.
    const int contentWidth = std::max(0, width() - 2 * m_inset);
    // Content that wraps needs more height as it narrows, so it is asked for the height at this
    // width; other content uses its size hint, raised to its minimum size.
    const int contentHeight = m_bottomBar->hasHeightForWidth()
                                  ? m_bottomBar->heightForWidth(contentWidth)
                                  : m_bottomBar->sizeHint().expandedTo(m_bottomBar->minimumSize()).height();
    const QMargins margins = m_barLayout->contentsMargins();
    const int natural = contentHeight + margins.top() + margins.bottom();
    const int cap = static_cast<int>(std::floor(height() * bottomBarMaxShare));
    const int barHeight = std::min(natural, cap);
    // Skipping an unchanged height avoids needless layout passes. The minimum is compared too,
    // because the frame may happen to have the right height without being fixed to it.
    if (m_barFrame->height() != barHeight || m_barFrame->minimumHeight() != barHeight)
        m_barFrame->setFixedHeight(barHeight);
}

} // namespace korvik::design
