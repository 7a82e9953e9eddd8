/*
 * Paints a row in layers: the selection fill, then the hover or press tint, then the bottom
 * border. Selection changes run through an animation whose ticks only request repaints; paintEvent
 * reads the colour from it. Hover, press and the action itself come from DesignTapTarget.
 */
#include "app/design/design_table_row.h"

#include "app/design/design_colors.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVariantAnimation>

namespace korvik::design {

DesignTableRow::DesignTableRow(QWidget *child, std::function<void()> onTap, bool selected, QWidget *parent)
    : DesignTapTarget(parent), m_selected(selected)
{
    setObjectName(QStringLiteral("design-table-row"));
    auto *layout = new QHBoxLayout(this);
    // The bottom margin is 10 of padding plus 1 for the border line painted there.
    layout->setContentsMargins(16, 10, 16, 11);
    layout->addWidget(child);
    if (onTap)
        setTapAction(std::move(onTap));
    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(fillAnimationMs);
    connect(m_animation, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

QColor DesignTableRow::targetFill() const
{
    const DesignColors colors = DesignColors::of(this);
    return m_selected ? withOpacity(colors.primary, 0.07) : colors.surface;
}

void DesignTableRow::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    // Taken before the flag flips, because targetFill() depends on m_selected; the end value is
    // read after the flip.
    const QColor from = targetFill();
    m_selected = selected;
    m_animation->stop();
    m_animation->setStartValue(from);
    m_animation->setEndValue(targetFill());
    m_animation->start();
}

void DesignTableRow::paintEvent(QPaintEvent *)
{
    const DesignColors colors = DesignColors::of(this);
    QPainter painter(this);
    // Outside an animation the fill is worked out afresh, so it follows the current colours rather
    // than the last animated value.
    const QColor fill = m_animation->state() == QAbstractAnimation::Running
                            ? m_animation->currentValue().value<QColor>()
                            : targetFill();
    painter.fillRect(rect(), fill);
    if (isTappable() && (isHovered() || isPressed()))
        painter.fillRect(rect(), withOpacity(colors.onSurface, isPressed() ? 0.10 : 0.04));
    // Drawn last so that the fill and the highlight do not cover the border.
    painter.fillRect(QRect(0, height() - 1, width(), 1), colors.outlineVariant);
}

} // namespace korvik::design
