#pragma once

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace korvik::files {

namespace detail {

template <typename T> struct WorkerOutcome
{
    std::optional<T> value;
    std::exception_ptr error;
};

template <> struct WorkerOutcome<void>
{
    std::exception_ptr error;
};

} // namespace detail

// Runs `work` on a thread of `pool` (the global pool when none) and awaits it. Whatever it
// throws is rethrown here, as it was thrown: QtConcurrent itself would hand back only a
// QUnhandledException for anything that is not a QException, losing the Serbian message.
// `work` is moved onto the worker; it must touch plain values only.
template <typename Work>
auto runOnWorkerThread(Work work, QThreadPool *pool = nullptr) -> QCoro::Task<std::invoke_result_t<Work &>>
{
    using T = std::invoke_result_t<Work &>;
    auto guarded = [work = std::move(work)]() mutable {
        detail::WorkerOutcome<T> outcome;
        try {
            if constexpr (std::is_void_v<T>)
                work();
            else
                outcome.value.emplace(work());
        } catch (...) {
            outcome.error = std::current_exception();
        }
        return outcome;
    };
    QFuture<detail::WorkerOutcome<T>> future =
        pool ? QtConcurrent::run(pool, std::move(guarded)) : QtConcurrent::run(std::move(guarded));
    detail::WorkerOutcome<T> outcome = co_await future;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    if constexpr (!std::is_void_v<T>)
        co_return std::move(*outcome.value);
}

} // namespace korvik::files
