#pragma once

// Turns the mouse wheel over the middle of a widget the way a real mouse does, through the
// window system's queue. Only such a spontaneous event is handed on to the parents while a
// widget ignores it; QApplication::sendEvent makes every event a synthesized one, which stops
// at its receiver, and Qt's test library has no wheel of its own.

#include <QCoreApplication>
#include <QWidget>
#include <QWindow>

// The one entry of Qt's platform interface the tests need; its header is not installed with
// the public ones.
class Q_GUI_EXPORT QWindowSystemInterface
{
public:
    static bool handleWheelEvent(QWindow *window, const QPointF &local, const QPointF &global, QPoint pixelDelta,
                                 QPoint angleDelta, Qt::KeyboardModifiers mods, Qt::ScrollPhase phase,
                                 Qt::MouseEventSource source);
};

namespace korvik::testsupport {

// `notches` > 0 turns away from the user (up), < 0 towards (down). The widget must be shown
// and on top at its middle.
inline void turnWheel(QWidget *target, int notches)
{
    const QPointF middle = QRectF(target->rect()).center();
    QWidget *window = target->window();
    QWindowSystemInterface::handleWheelEvent(window->windowHandle(), target->mapTo(window, middle),
                                             target->mapToGlobal(middle), QPoint(), QPoint(0, 120 * notches),
                                             Qt::NoModifier, Qt::NoScrollPhase, Qt::MouseEventNotSynthesized);
    QCoreApplication::processEvents();
}

} // namespace korvik::testsupport
