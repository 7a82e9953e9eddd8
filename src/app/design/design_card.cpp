#include "app/design/design_card.h"

#include "app/design/design_colors.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace korvik::design {

namespace {
constexpr qreal cardRadius = 8;
const QColor cardShadow = QColor::fromRgba(0x15002A66);
} // namespace

DesignCard::DesignCard(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_Hover, false);
}

void DesignCard::setOnTap(std::function<void()> onTap)
{
    m_onTap = std::move(onTap);
    const bool tappable = isTappable();
    setCursor(tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(tappable ? Qt::StrongFocus : Qt::NoFocus);
    update();
}

void DesignCard::setFill(const QColor &fill)
{
    m_fill = fill;
    update();
}

void DesignCard::tap()
{
    if (m_onTap)
        m_onTap();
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
    const QRectF body = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -1.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(cardShadow);
    painter.drawRoundedRect(body.translated(0, 1), cardRadius, cardRadius);
    QPainterPath shape;
    shape.addRoundedRect(body, cardRadius, cardRadius);
    painter.fillPath(shape, fillColor());
    if (isTappable() && (m_hovered || m_pressed || hasFocus())) {
        // The tap highlight stays inside the card's rounded shape.
        const qreal opacity = m_pressed ? 0.10 : (hasFocus() ? 0.10 : 0.08);
        painter.fillPath(shape, withOpacity(colors.onSurface, opacity));
    }
    painter.setPen(QPen(colors.cardBorder, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
}

void DesignCard::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    if (isTappable())
        update();
    QWidget::enterEvent(event);
}

void DesignCard::leaveEvent(QEvent *event)
{
    m_hovered = false;
    m_pressed = false;
    if (isTappable())
        update();
    QWidget::leaveEvent(event);
}

void DesignCard::mousePressEvent(QMouseEvent *event)
{
    if (!isTappable() || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    update();
    event->accept();
}

void DesignCard::mouseReleaseEvent(QMouseEvent *event)
{
    if (!isTappable() || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const bool wasPressed = m_pressed;
    m_pressed = false;
    update();
    event->accept();
    if (wasPressed && rect().contains(event->position().toPoint()))
        tap();
}

void DesignCard::keyPressEvent(QKeyEvent *event)
{
    if (isTappable() &&
        (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        tap();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace korvik::design
