/*
 * Builds a figure card: an icon tile on the left and beside it a column with label, value and
 * optional caption. The texts are set once, at construction, while the icon and the texts get
 * their colours from callbacks that ask the card, which reads the theme on each call. A
 * highlighted card turns icon and texts white on a fill of the accent; otherwise the accent only
 * tints the fill and the tile.
 */
#include "app/design/design_metric.h"

#include "app/design/design_colors.h"
#include "app/design/design_icon_view.h"
#include "app/design/design_label.h"
#include "app/design/design_typography.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace korvik::design {

namespace {

class MetricTile final : public QWidget
{
public:
    MetricTile(const DesignMetric *metric, const QIcon &icon, QWidget *parent) : QWidget(parent), m_metric(metric)
    {
        setObjectName(QStringLiteral("metric-icon-tile"));
        setFixedSize(48, 56);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        // Children are destroyed after the card's own part, so the callback checks that the card
        // is still there and falls back to white.
        QPointer<const DesignMetric> owner(metric);
        layout->addWidget(new DesignIconView(
                              icon, 28,
                              [owner](const DesignColors &) {
                                  if (!owner)
                                      return QColor(Qt::white);
                                  return owner->isHighlighted() ? QColor(Qt::white) : owner->accent();
                              },
                              this),
                          0, Qt::AlignCenter);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // On a highlighted card the fill is the accent itself, so an accent tint would not show; a
        // thin white is used in its place.
        painter.setBrush(m_metric->isHighlighted() ? withOpacity(Qt::white, 0.16)
                                                   : withOpacity(m_metric->accent(), 0.09));
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }

private:
    const DesignMetric *m_metric;
};

} // namespace

DesignMetric::DesignMetric(const QString &label, const QString &value, const std::optional<QString> &caption,
                           const QIcon &icon, const std::optional<QColor> &color, bool highlighted,
                           std::function<void()> onTap, QWidget *parent)
    : DesignCard(parent), m_color(color), m_highlighted(highlighted)
{
    setObjectName(QStringLiteral("design-metric"));
    // Read out as one phrase: "Balance" and "250" become "Balance: 250". The caption is not part
    // of it.
    setAccessibleName(label + QStringLiteral(": ") + value);
    setOnTap(std::move(onTap));

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(14);
    // The tile gets the card while it is still being constructed. The colour and the highlight
    // flag are set before this body runs, so they can already be asked for.
    row->addWidget(new MetricTile(this, icon, this), 0, Qt::AlignVCenter);

    QPointer<DesignMetric> self(this);
    auto ink = [self](const DesignColors &colors) { return self ? self->textColor() : colors.onSurface; };
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    auto *labelText = new DesignLabel(label, 0, this);
    labelText->setObjectName(QStringLiteral("metric-label"));
    labelText->setFont(designFont(TextStyle::BodySmall, font()));
    labelText->setInk(ink);
    column->addWidget(labelText);
    column->addSpacing(6);
    auto *valueText = new DesignLabel(value, 0, this);
    valueText->setObjectName(QStringLiteral("metric-value"));
    valueText->setFont(designFont(TextStyle::TitleLarge, font()));
    valueText->setInk(ink);
    column->addWidget(valueText);
    // The gap is added along with the caption, so a card without one keeps its two lines centred.
    // A caption that is present but empty still takes its place.
    if (caption) {
        column->addSpacing(4);
        auto *captionText = new DesignLabel(*caption, 0, this);
        captionText->setObjectName(QStringLiteral("metric-caption"));
        captionText->setFont(designFont(TextStyle::BodySmall, font()));
        captionText->setInk(ink);
        column->addWidget(captionText);
    }
    row->addLayout(column, 1);
    row->setAlignment(column, Qt::AlignVCenter);
}

QColor DesignMetric::accent() const
{
    // Without a colour of its own the card follows the theme's primary colour, looked up anew each
    // time.
    return m_color.value_or(DesignColors::of(this).primary);
}

QColor DesignMetric::textColor() const
{
    return m_highlighted ? QColor(Qt::white) : DesignColors::of(this).onSurface;
}

QColor DesignMetric::fillColor() const
{
    if (m_highlighted)
        return accent();
    // Six percent of the accent laid over the theme's surface colour.
    return compositeOver(withOpacity(accent(), 0.06), DesignColors::of(this).surface);
}

} // namespace korvik::design
