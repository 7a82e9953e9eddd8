/*
 * Draws amounts as labelled bars under a line showing the scale maximum. DesignBars decides once,
 * at construction, between a text for all-zero values and a scroll area holding a canvas. The
 * canvas splits its width among the bar slots, and each slot paints its own bar against the shared
 * maximum. On each resize DesignBars works out the canvas width from the labels and the space on
 * offer, and makes room for a scroll bar if the canvas is wider.
 */
#include "app/design/design_bars.h"

#include "app/design/design_colors.h"
#include "app/design/design_label.h"
#include "app/design/design_typography.h"
#include "core/formatters/currency_formatter.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace korvik::design {

namespace {

constexpr int slotPadding = 5;
constexpr int labelGap = 8;
constexpr int scaleGap = 12;

// One bar with its label; a widget of its own so that it carries its tooltip and its
// accessible label.
class BarSlot final : public QWidget
{
public:
    // `maximum` must be at least 1, since painting divides by it; scaleMaximum sees to that.
    BarSlot(const QString &label, qint64 amount, qint64 maximum, QWidget *parent)
        : QWidget(parent), m_label(label), m_amount(amount), m_maximum(maximum)
    {
        setObjectName(QStringLiteral("design-bar-") + label);
        // The bar and label are only painted, so the tooltip and the accessible name carry the
        // exact amount.
        const QString text = label + QStringLiteral(": ") + formatters::formatRsd(amount);
        setToolTip(text);
        setAccessibleName(text);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const DesignColors colors = DesignColors::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QFont labelFont = designFont(TextStyle::LabelSmall, font());
        const QFontMetrics metrics(labelFont);
        const QRect inner = rect().adjusted(slotPadding, 0, -slotPadding, 0);
        const int labelHeight = metrics.height();
        painter.setFont(labelFont);
        painter.setPen(colors.onSurface);
        painter.drawText(QRect(inner.x(), inner.bottom() + 1 - labelHeight, inner.width(), labelHeight),
                         Qt::AlignCenter, metrics.elidedText(m_label, Qt::ElideRight, inner.width() + 2 * slotPadding));
        // Zero and negative amounts keep their label but get no bar.
        if (m_amount <= 0)
            return;
        const int room = std::max(0, inner.height() - labelHeight - labelGap);
        // The bar takes its share of the height left above the label: 50 of a maximum of 200 with
        // 160 pixels of room gives 0.25 and a bar 40 high.
        const qreal share = std::clamp(static_cast<qreal>(m_amount) / static_cast<qreal>(m_maximum), 0.0, 1.0);
        const qreal barHeight = share * room;
        // QRect::bottom() is the last pixel row inside the rectangle, hence the + 1 to reach its
        // edge.
        const qreal bottom = inner.bottom() + 1 - labelHeight - labelGap;
        const QRectF bar(inner.x(), bottom - barHeight, inner.width(), barHeight);
        // Low bars get a smaller rounding, so the corners never exceed half the height: a bar 4
        // high has a radius of 2. Only the top corners are rounded.
        const qreal radius = std::min<qreal>(3, barHeight / 2);
        QPainterPath path;
        path.moveTo(bar.left(), bar.bottom());
        path.lineTo(bar.left(), bar.top() + radius);
        path.quadTo(bar.left(), bar.top(), bar.left() + radius, bar.top());
        path.lineTo(bar.right() - radius, bar.top());
        path.quadTo(bar.right(), bar.top(), bar.right(), bar.top() + radius);
        path.lineTo(bar.right(), bar.bottom());
        path.closeSubpath();
        // Compares with the maximum itself, so several bars that tie for the largest are all fully
        // opaque.
        painter.fillPath(path, m_amount == m_maximum ? colors.primary : withOpacity(colors.primary, 0.35));
    }

private:
    QString m_label;
    qint64 m_amount;
    qint64 m_maximum;
};

// The scale maximum on top, then the bars in equal shares of the width.
class BarCanvas final : public QWidget
{
public:
    BarCanvas(const DesignBars::Values &values, QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("design-bars-canvas"));
        const qint64 maximum = DesignBars::scaleMaximum(values);
        m_scale = new DesignLabel(formatters::formatRsd(maximum), 1, this);
        m_scale->setObjectName(QStringLiteral("design-bars-scale"));
        m_scale->setFont(designFont(TextStyle::BodySmall, font()));
        m_scale->setInk([](const DesignColors &colors) { return colors.onSurfaceVariant; });
        for (const auto &[label, amount] : values)
            m_slots.append(new BarSlot(label, amount, maximum, this));
        setFixedHeight(DesignBars::chartHeight);
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        const int scaleHeight = m_scale->sizeHint().height();
        m_scale->setGeometry(0, 0, width(), scaleHeight);
        const int top = scaleHeight + scaleGap;
        const int count = static_cast<int>(m_slots.size());
        for (int i = 0; i < count; ++i) {
            // Both edges come from the same formula, so neighbouring slots meet without gaps and
            // the rounding is spread out: 100 pixels for 3 bars give widths of 33, 33 and 34. The
            // product is taken in 64 bits so that it can't overflow.
            const int x = static_cast<int>(static_cast<qint64>(width()) * i / count);
            const int next = static_cast<int>(static_cast<qint64>(width()) * (i + 1) / count);
            m_slots[i]->setGeometry(x, top, next - x, height() - top);
        }
    }

private:
    DesignLabel *m_scale;
    QList<BarSlot *> m_slots;
};

} // namespace

// `m_empty` reads m_values, not the moved-from parameter, and so relies on m_values being declared
// first. An empty list also counts as empty, because all_of is true for it.
DesignBars::DesignBars(Values values, QWidget *parent)
    : QWidget(parent), m_values(std::move(values)),
      m_empty(std::all_of(m_values.begin(), m_values.end(), [](const auto &entry) { return entry.second == 0; }))
{
    setObjectName(QStringLiteral("design-bars"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // On this path m_canvas and m_scroll stay null, which resizeEvent and callers of the getters
    // have to allow for.
    if (m_empty) {
        auto *text = new QLabel(QString::fromUtf8(emptyText), this);
        text->setObjectName(QStringLiteral("design-bars-empty"));
        text->setAlignment(Qt::AlignCenter);
        text->setFixedHeight(chartHeight);
        layout->addWidget(text);
        return;
    }
    // Made without a parent because setWidget below hands it to the scroll area, which then owns
    // it.
    m_canvas = new BarCanvas(m_values, nullptr);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("design-bars-scroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The canvas gets its width from resizeEvent; a resizable widget would be sized by the scroll
    // area instead.
    m_scroll->setWidgetResizable(false);
    m_scroll->setWidget(m_canvas);
    // After setWidget, which turns the widget's background filling on.
    m_scroll->viewport()->setAutoFillBackground(false);
    m_canvas->setAutoFillBackground(false);
    m_scroll->setFixedHeight(chartHeight);
    layout->addWidget(m_scroll);
}

qint64 DesignBars::scaleMaximum(const Values &values)
{
    // Starting from 1 keeps the scale usable as a divisor even if no amount is positive.
    qint64 maximum = 1;
    for (const auto &entry : values)
        maximum = std::max(maximum, entry.second);
    return maximum;
}

int DesignBars::slotWidth(const Values &values)
{
    int width = 36;
    // A label of 3 characters needs 31 and gets the minimum of 36; one of 8 characters gets 66.
    // The widest label sets the width for all slots.
    for (const auto &entry : values)
        width = std::max(width, 7 * static_cast<int>(entry.first.size()) + 10);
    return width;
}

int DesignBars::chartWidth(const Values &values, int available)
{
    // Twelve slots of 36 need 432: offered 400, the chart stays 432 wide and scrolls; offered 600,
    // it stretches to 600.
    return std::max(available, static_cast<int>(values.size()) * slotWidth(values));
}

void DesignBars::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!m_scroll)
        return;
    const int width = chartWidth(m_values, this->width());
    const bool scrolls = width > this->width();
    // The scroll bar goes below the chart instead of eating into its 224.
    const int barExtent = scrolls ? m_scroll->horizontalScrollBar()->sizeHint().height() : 0;
    // Changing the height can trigger another resize event, but the result depends on the width
    // alone, so the second pass sets the same height and the sizing settles.
    m_scroll->setFixedHeight(chartHeight + barExtent);
    m_canvas->resize(width, chartHeight);
}

} // namespace korvik::design
