#include "app/design/design_table_row.h"

#include "app/design/design_colors.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace korvik::design {

DesignTableRow::DesignTableRow(QWidget *child, std::function<void()> onTap, bool selected, QWidget *parent)
    : QWidget(parent), m_onTap(std::move(onTap)), m_selected(selected)
{
    setObjectName(QStringLiteral("design-table-row"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 10, 16, 11);
    layout->addWidget(child);
    if (m_onTap) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }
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
    const QColor fill = m_animation->state() == QAbstractAnimation::Running
                            ? m_animation->currentValue().value<QColor>()
                            : targetFill();
    painter.fillRect(rect(), fill);
    if (isTappable() && (m_hovered || m_pressed))
        painter.fillRect(rect(), withOpacity(colors.onSurface, m_pressed ? 0.10 : 0.04));
    painter.fillRect(QRect(0, height() - 1, width(), 1), colors.outlineVariant);
}

void DesignTableRow::mousePressEvent(QMouseEvent *event)
{
    if (!isTappable() || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    update();
    event->accept();
}

void DesignTableRow::mouseReleaseEvent(QMouseEvent *event)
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
        m_onTap();
}

void DesignTableRow::keyPressEvent(QKeyEvent *event)
{
    if (isTappable() &&
        (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        event->accept();
        m_onTap();
        return;
    }
    QWidget::keyPressEvent(event);
}

void DesignTableRow::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    if (isTappable())
        update();
    QWidget::enterEvent(event);
}

void DesignTableRow::leaveEvent(QEvent *event)
{
    m_hovered = false;
    m_pressed = false;
    if (isTappable())
        update();
    QWidget::leaveEvent(event);
}

} // namespace korvik::design
