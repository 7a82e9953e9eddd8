#include "core/forms/feedback_queue.h"

#include <algorithm>

namespace korvik::forms {

FeedbackQueue::FeedbackQueue(NoticeSurface &surface) : m_surface(surface) {}

FeedbackQueue::~FeedbackQueue()
{
    *m_alive = false;
}

void FeedbackQueue::add(Notice notice)
{
    if (notice.text) {
        const auto sameText = [&](const Notice &other) { return other.text == notice.text; };
        if ((m_current && sameText(*m_current)) || std::any_of(m_pending.begin(), m_pending.end(), sameText))
            return;
    }
    if (m_current && isPassive(m_current->kind))
        close(false);
    m_pending.push_back(std::move(notice));
    next();
}

void FeedbackQueue::next()
{
    if (m_entry || m_pending.empty() || !m_surface.isMounted())
        return;
    m_current = std::move(m_pending.front());
    m_pending.pop_front();
    const quint64 serial = ++m_serial;
    const std::weak_ptr<bool> alive = m_alive;
    const auto closeThis = [this, alive, serial] {
        if (const auto flag = alive.lock(); flag && *flag)
            closeIfCurrent(serial);
    };
    m_entry = m_surface.insert(*m_current, closeThis);
    // The timer is not cancelled when the notice closes earlier: it then finds another
    // notice (or none) current and does nothing.
    if (isPassive(m_current->kind))
        m_surface.schedule(passiveDuration, closeThis);
}

void FeedbackQueue::closeIfCurrent(quint64 serial)
{
    if (m_current && serial == m_serial)
        close();
}

void FeedbackQueue::close(bool notify)
{
    std::optional<Notice> closed = std::move(m_current);
    m_current.reset();
    // Destroying the entry takes the view off the overlay (a no-op once the overlay is gone).
    m_entry.reset();
    if (notify && closed && closed->onClosed)
        closed->onClosed();
    next();
}

} // namespace korvik::forms
