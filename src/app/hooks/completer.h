#pragma once

// A one-shot result that coroutines can await: the awaitable future of a pushed page, of a
// central dialog or of a provider's computation. Copies share one state; the first
// complete() or fail() wins and later calls are ignored.
//
// Complete or fail a completer on every path: one dropped without a result leaves its
// waiters suspended for good.
//
// Waiters are resumed from the event loop, never from inside complete(): the code that
// completes (a pop, a close button) is usually still on the stack of the widget that is
// going away, and the awaiting coroutine must not run on top of it.

#include <QCoreApplication>
#include <QMetaObject>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace korvik::app {

namespace detail {

inline void resumeLater(std::coroutine_handle<> handle)
{
    if (auto *app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(
            app, [handle] { handle.resume(); }, Qt::QueuedConnection);
    } else {
        handle.resume();
    }
}

} // namespace detail

template <typename T> class Completer
{
    struct State
    {
        std::optional<T> value;
        std::exception_ptr error;
        bool done = false;
        std::vector<std::coroutine_handle<>> waiters;
    };

    struct Awaiter
    {
        std::shared_ptr<State> state;
        bool await_ready() const noexcept { return state->done; }
        void await_suspend(std::coroutine_handle<> handle) { state->waiters.push_back(handle); }
        T await_resume() const
        {
            if (state->error) {
                std::rethrow_exception(state->error);
            }
            return *state->value;
        }
    };

public:
    Completer() : m_state(std::make_shared<State>()) {}

    bool isCompleted() const { return m_state->done; }

    // Returns false when the completer had already been completed.
    bool complete(T value)
    {
        if (m_state->done) {
            return false;
        }
        m_state->value = std::move(value);
        finish();
        return true;
    }

    bool fail(std::exception_ptr error)
    {
        if (m_state->done) {
            return false;
        }
        m_state->error = std::move(error);
        finish();
        return true;
    }

    // A task that completes with the value (or rethrows the failure). Any number of tasks
    // may wait on the same completer; each gets a copy of the value.
    QCoro::Task<T> future() const { return wait(m_state); }

private:
    static QCoro::Task<T> wait(std::shared_ptr<State> state)
    {
        // A named awaiter: GCC 12 destroys a temporary with a non-trivial destructor inside
        // a co_await expression twice.
        Awaiter awaiter{std::move(state)};
        co_return co_await awaiter;
    }

    void finish()
    {
        m_state->done = true;
        auto waiters = std::exchange(m_state->waiters, {});
        for (auto handle : waiters) {
            detail::resumeLater(handle);
        }
    }

    std::shared_ptr<State> m_state;
};

} // namespace korvik::app
