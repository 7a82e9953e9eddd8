#pragma once

#include "core/forms/feedback_kind.h"

#include <QString>

#include <any>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace korvik::forms {

// One request to show a notice.
struct Notice
{
    FeedbackKind kind = FeedbackKind::Success;
    // The message as plain text; what repeated messages are recognised by.
    std::optional<QString> text;
    // Run when the user or the timer closes the notice (not when a newer one pushes it aside).
    std::function<void()> onClosed;
    // What the view shows as the message body; the view layer knows its type.
    std::any content;
};

// Where a queue shows its notices (an overlay) and how it waits (the clock). The widget layer
// implements both; tests use fakes.
class NoticeSurface
{
public:
    // A notice on screen; destroying it removes it from the surface.
    class Entry
    {
    public:
        virtual ~Entry() = default;
    };

    virtual ~NoticeSurface() = default;
    virtual bool isMounted() const = 0;
    virtual std::unique_ptr<Entry> insert(const Notice &notice, std::function<void()> onClose) = 0;
    // Runs the callback once after the delay (never synchronously).
    virtual void schedule(std::chrono::milliseconds delay, std::function<void()> callback) = 0;
};

// The notices of one overlay, shown one after the other. A text on screen or waiting is not
// queued again; a passive notice on screen is replaced at once by a new one; a blocking
// notice stays until it is closed; waiting notices are never pushed aside.
class FeedbackQueue
{
public:
    static constexpr std::chrono::milliseconds passiveDuration{5000};

    explicit FeedbackQueue(NoticeSurface &surface);
    ~FeedbackQueue();

    void add(Notice notice);
    // Closes the notice on screen; notify false skips its onClosed (when it is pushed aside).
    void close(bool notify = true);

    const Notice *current() const { return m_current ? &*m_current : nullptr; }
    const std::deque<Notice> &pending() const { return m_pending; }

private:
    void next();
    void closeIfCurrent(quint64 serial);

    NoticeSurface &m_surface;
    std::deque<Notice> m_pending;
    std::optional<Notice> m_current;
    std::unique_ptr<NoticeSurface::Entry> m_entry;
    quint64 m_serial = 0;
    // Timers of closed notices may still fire; they check this flag before touching the queue.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace korvik::forms
