#include "app/hooks/task_runner.h"

#include "app/hooks/completer.h"
#include "app/hooks/error_hooks.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace korvik::app {

namespace {

QCoro::Task<> runReported(QCoro::Task<> task)
{
    try {
        co_await task;
    } catch (...) {
        reportError(ErrorOrigin::Async, std::current_exception());
    }
}

} // namespace

QCoro::Task<> nextEventLoopTurn()
{
    Completer<bool> turn;
    auto post = [turn]() mutable { turn.complete(true); };
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(post), Qt::QueuedConnection);
    auto next = turn.future();
    co_await next;
}

void startTask(QCoro::Task<> task)
{
    // The runner's Task is dropped on purpose: QCoro then frees the coroutine frame itself
    // when the coroutine ends.
    [[maybe_unused]] auto runner = runReported(std::move(task));
}

} // namespace korvik::app
