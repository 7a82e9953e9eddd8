/*
 * Turns mouse and key events into a single stored action. Press, release and leave share
 * m_pressed, which links a release to the press that began it, and subclasses read the hover and
 * press state when they paint. Whether an action is stored decides the cursor, the focus policy
 * and which events are consumed.
 */
#include "app/design/design_tap_target.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace korvik::design {

DesignTapTarget::DesignTapTarget(QWidget *parent) : QWidget(parent) {}

void DesignTapTarget::setTapAction(std::function<void()> onTap)
{
    m_onTap = std::move(onTap);
    const bool tappable = isTappable();
    setCursor(tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(tappable ? Qt::StrongFocus : Qt::NoFocus);
    update();
}

void DesignTapTarget::runTapAction()
{
    if (m_onTap)
        m_onTap();
}

void DesignTapTarget::enterEvent(QEnterEvent *event)
{
    // Hover is recorded even without an action, so the state is already right if one is set later.
    m_hovered = true;
    if (isTappable())
        update();
    QWidget::enterEvent(event);
}

void DesignTapTarget::leaveEvent(QEvent *event)
{
    m_hovered = false;
    // Leaving drops the press, so a release after it runs nothing until a new press.
    m_pressed = false;
    if (isTappable())
        update();
    QWidget::leaveEvent(event);
}

void DesignTapTarget::mousePressEvent(QMouseEvent *event)
{
    if (!isTappable() || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    update();
    event->accept();
}

void DesignTapTarget::mouseReleaseEvent(QMouseEvent *event)
{
    if (!isTappable() || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // The press is copied and cleared before the action runs, so the action finds the widget
    // already back in its unpressed state.
    const bool wasPressed = m_pressed;
    m_pressed = false;
    update();
    event->accept();
    // Both tests are needed: the press must have begun here, and releasing outside the widget
    // cancels the tap.
    if (wasPressed && rect().contains(event->position().toPoint()))
        runTapAction();
}

void DesignTapTarget::keyPressEvent(QKeyEvent *event)
{
    if (isTappable() &&
        (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        event->accept();
        runTapAction();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace korvik::design
