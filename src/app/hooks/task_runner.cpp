#include "app/hooks/task_runner.h"

#include "app/hooks/error_hooks.h"

namespace korvik::app {

namespace {

QCoro::Task<> runReported(QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
        reportError(ErrorOrigin::Async, std::current_exception());
    }
}

} // namespace

void startTask(QCoro::Task<> task)
{
    // The runner's Task is dropped on purpose: QCoro then frees the coroutine frame itself
    // when the coroutine ends.
    [[maybe_unused]] auto runner = runReported(std::move(task));
}

} // namespace korvik::app
