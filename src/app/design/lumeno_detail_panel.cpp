/*
 * Shows content in a modal dialog and delivers its outcome through a future. Opening the panel
 * ties both its finish and its destruction to one promise. A control inside the content finds the
 * panel by walking up its parents and closes it with a value, which is stored first and then read
 * by the finish handler. The size is worked out from the parent window and the content each time
 * the panel is shown.
 */
#include "app/design/lumeno_detail_panel.h"

#include "app/design/design_colors.h"
#include "app/design/design_icons.h"
#include "app/design/design_label.h"
#include "app/design/design_top_bar.h"
#include "app/design/design_typography.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QPromise>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace korvik::design {

namespace {

// A 1 px line in the outline variant of the current theme.
class DesignDivider final : public QWidget
{
public:
    explicit DesignDivider(QWidget *parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    // The colour is looked up at each paint, so a repaint is enough to pick up another theme.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), DesignColors::of(this).outlineVariant);
    }
};

} // namespace

LumenoDetailPanel::LumenoDetailPanel(const QString &title, QWidget *content, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("lumeno-detail-panel"));
    setWindowTitle(title);
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_titleRow = new QWidget(this);
    m_titleRow->setObjectName(QStringLiteral("detail-panel-title-row"));
    auto *row = new QHBoxLayout(m_titleRow);
    row->setContentsMargins(16, 8, 8, 8);
    row->setSpacing(8);
    auto *titleLabel = new DesignLabel(title, 0, m_titleRow);
    titleLabel->setObjectName(QStringLiteral("detail-panel-title"));
    titleLabel->setFont(designFont(TextStyle::TitleLarge, font()));
    row->addWidget(titleLabel, 1, Qt::AlignVCenter);
    QToolButton *close = makeDesignIconButton(designIcon(DesignIcon::Close), QStringLiteral("Zatvori"), m_titleRow);
    close->setObjectName(QStringLiteral("detail-panel-close"));
    // Rejecting finishes with a code other than Accepted, so the future gets an invalid value.
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    row->addWidget(close, 0, Qt::AlignVCenter);
    layout->addWidget(m_titleRow);

    auto *divider = new DesignDivider(this);
    divider->setObjectName(QStringLiteral("detail-panel-divider"));
    layout->addWidget(divider);

    auto *padded = new QWidget;
    padded->setObjectName(QStringLiteral("detail-panel-content"));
    auto *paddedLayout = new QVBoxLayout(padded);
    paddedLayout->setContentsMargins(16, 16, 16, 16);
    paddedLayout->addWidget(content);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("detail-panel-scroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    // With no horizontal scroll bar, the content has to fit the width of the viewport; just its
    // height can scroll.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(padded);
    layout->addWidget(m_scroll, 1);
}

void LumenoDetailPanel::closeWith(const QVariant &result)
{
    // Store before accepting: accept() emits finished, and the handler in openLumenoDetailPanel
    // reads the stored value at that point.
    m_result = result;
    accept();
}

LumenoDetailPanel *LumenoDetailPanel::of(const QWidget *content)
{
    // The search starts at the parent and stops at the nearest panel, so passing a panel does not
    // return that panel itself. Null gives null.
    for (QWidget *widget = content ? content->parentWidget() : nullptr; widget; widget = widget->parentWidget())
        if (auto *panel = qobject_cast<LumenoDetailPanel *>(widget))
            return panel;
    return nullptr;
}

void LumenoDetailPanel::showEvent(QShowEvent *event)
{
    // Fitting comes before the base class handles the event, so the dialog has its final size by
    // then. Content that grows while the panel is open does not resize it and scrolls instead.
    fitToContent();
    QDialog::showEvent(event);
}

// Only as tall as the content needs, within the cap; beyond it the content area scrolls.
void LumenoDetailPanel::fitToContent()
{
    const QWidget *window = parentWidget() ? parentWidget()->window() : nullptr;
    // Without a parent window the panel takes the full 680 and works with a window height of 600,
    // which caps it at 510.
    const int windowWidth = window ? window->width() : maxPanelWidth;
    const int windowHeight = window ? window->height() : 600;
    // A window 1200 wide gives 680, one 500 wide gives 500, and one 150 wide still gives 200.
    const int width = std::min(maxPanelWidth, std::max(200, windowWidth));
    QWidget *padded = m_scroll->widget();
    // Wrapping content gets taller as it gets narrower, so it is measured at the panel's width;
    // its size hint serves when height does not depend on width.
    const int contentHeight = padded->hasHeightForWidth() ? padded->heightForWidth(width) : padded->sizeHint().height();
    // The extra 1 is the divider's fixed height; keep the two in step.
    const int chrome = m_titleRow->sizeHint().height() + 1;
    const int maxHeight = static_cast<int>(windowHeight * maxHeightShare);
    // In a window 800 high the cap is 680. With 57 for the title row and divider, content of 300
    // makes the panel 357 high, while content of 900 stops at 680.
    setFixedSize(width, std::min(maxHeight, chrome + contentHeight));
}

QFuture<QVariant> openLumenoDetailPanel(QWidget *context, const QString &title, QWidget *content)
{
    // QPromise can be moved but not copied, and the completing lambda is copied into two
    // connections, so they share one promise.
    auto promise = std::make_shared<QPromise<QVariant>>();
    promise->start();
    QFuture<QVariant> future = promise->future();
    auto *panel = new LumenoDetailPanel(title, content, context ? context->window() : nullptr);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    // A normal close emits finished and later destroyed. This shared flag makes the second call do
    // nothing, since the promise may be finished just once.
    auto done = std::make_shared<bool>(false);
    auto complete = [promise, done](const QVariant &result) {
        if (*done)
            return;
        *done = true;
        // Always one result: an invalid QVariant stands for "closed without a value".
        promise->addResult(result);
        promise->finish();
    };
    QObject::connect(panel, &QDialog::finished, panel, [panel, complete](int code) {
        complete(code == QDialog::Accepted ? panel->result() : QVariant());
    });
    // A panel taken down with its window still completes the future, with no value.
    QObject::connect(panel, &QObject::destroyed, [complete] { complete(QVariant()); });
    // open() returns without waiting for the dialog, so the future is normally still pending when
    // the caller receives it.
    panel->open();
    return future;
}

} // namespace korvik::design
