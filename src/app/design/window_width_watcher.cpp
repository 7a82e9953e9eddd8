/*
 * Tracks which top-level window a widget currently belongs to and signals when that window's width
 * changes. One event filter does both jobs: parent-change and show events on the target re-run
 * attach(), which moves the filter to the new window, while resize events on a separate window go
 * straight to report().
 */
#include "app/design/window_width_watcher.h"

#include <QEvent>
#include <QWidget>

namespace korvik::design {

WindowWidthWatcher::WindowWidthWatcher(QWidget *target) : QObject(target), m_target(target)
{
    target->installEventFilter(this);
    attach();
}

int WindowWidthWatcher::windowWidth() const
{
    return m_target ? m_target->window()->width() : 0;
}

bool WindowWidthWatcher::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_target) {
        if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
            attach();
    } else if (watched == m_window && event->type() == QEvent::Resize) {
        report();
    }
    return false;
}

void WindowWidthWatcher::attach()
{
    if (!m_target)
        return;
    QWidget *window = m_target->window();
    if (window != m_window) {
        // The target must keep the filter set in the constructor, or later reparenting would go
        // unnoticed.
        if (m_window && m_window != m_target)
            m_window->removeEventFilter(this);
        m_window = window;
        if (m_window != m_target)
            m_window->installEventFilter(this);
    }
    report();
}

void WindowWidthWatcher::report()
{
    const int width = windowWidth();
    // Starting from -1, the first report passes, but it runs inside the constructor before anyone
    // can connect; read windowWidth() for the starting value.
    if (width == m_lastWidth)
        return;
    m_lastWidth = width;
    emit windowWidthChanged(width);
}

} // namespace korvik::design
