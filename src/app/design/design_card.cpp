/*
 * Paints a rounded card from back to front: shadow, fill, state tint, border. Tap handling is left
 * to the base class, whose state decides whether the tint is drawn. Theme colours are looked up
 * during each paint, so setFill needs only to store its colour and request a repaint.
 */
#include "app/design/design_card.h"

#include "app/design/design_colors.h"
#include "app/theme/color.h"

#include <QPainter>
#include <QPainterPath>

namespace korvik::design {

namespace {
constexpr qreal cardRadius = 8;
const QColor cardShadow = QColor::fromRgba(theme::colors::cardShadow);
} // namespace

DesignCard::DesignCard(QWidget *parent) : DesignTapTarget(parent)
{
    setAttribute(Qt::WA_Hover, false);
}

void DesignCard::setOnTap(std::function<void()> onTap)
{
    setTapAction(std::move(onTap));
}

void DesignCard::setFill(const QColor &fill)
{
    m_fill = fill;
    update();
}

void DesignCard::tap()
{
    runTapAction();
}

QColor DesignCard::fillColor() const
{
    return m_fill.isValid() ? m_fill : DesignColors::of(this).card;
}

void DesignCard::paintEvent(QPaintEvent *)
{
    const DesignColors colors = DesignColors::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-unit inset centres the 1 px border on whole pixels, and one more unit at the bottom
    // makes room for the shadow: at height 100 the body ends at 98.5 and the shadow at 99.5.
    const QRectF body = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -1.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(cardShadow);
    painter.drawRoundedRect(body.translated(0, 1), cardRadius, cardRadius);
    QPainterPath shape;
    shape.addRoundedRect(body, cardRadius, cardRadius);
    painter.fillPath(shape, fillColor());
    if (isTappable() && (isHovered() || isPressed() || hasFocus())) {
        // The tap highlight stays inside the card's rounded shape.
        const qreal opacity = isPressed() ? 0.10 : (hasFocus() ? 0.10 : 0.08);
        painter.fillPath(shape, withOpacity(colors.onSurface, opacity));
    }
    // Stroked last so that neither fill nor tint covers the border.
    painter.setPen(QPen(colors.cardBorder, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
}

} // namespace korvik::design
