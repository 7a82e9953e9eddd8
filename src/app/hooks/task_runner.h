#pragma once

// The one way to start a coroutine that nobody awaits (work started by a button, a timer or
// a page). A dropped QCoro::Task swallows its failure silently; startTask reports it to the
// global error hook (ErrorOrigin::Async) instead, and the program goes on.
//
// The coroutine keeps running after startTask returns; it must guard its own `this`
// (QPointer self(this), checked after each co_await).

#include <qcoro/qcorotask.h>

namespace korvik::app {

void startTask(QCoro::Task<> task);

// Completes on a later turn of the event loop, after the events already posted (such as
// the layout requests of a page that was just changed): what "after this frame" means here.
QCoro::Task<> nextEventLoopTurn();

namespace detail {
template <typename T> QCoro::Task<> discardResult(QCoro::Task<T> task)
{
    co_await task;
}
} // namespace detail

template <typename T> void startTask(QCoro::Task<T> task)
{
    startTask(detail::discardResult(std::move(task)));
}

} // namespace korvik::app
