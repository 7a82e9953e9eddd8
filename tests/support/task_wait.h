#pragma once

// QCoro 0.8's QCoro::waitFor never returns when the awaited task throws: its inner task
// swallows the exception and the event loop is never quit. Tests wait with this instead;
// it rethrows the task's exception on the caller's side, so QVERIFY_THROWS_EXCEPTION works.

#include <QEventLoop>
#include <QFuture>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>

namespace korvik::testsupport {

namespace detail {

// Parameters by reference are safe here: the caller blocks until the coroutine is done.
template <typename T>
QCoro::Task<> runToEnd(QCoro::Task<T> &task, std::optional<T> &result, std::exception_ptr &error, bool &done,
                       QEventLoop &loop)
{
    try {
        result.emplace(co_await task);
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}

inline QCoro::Task<> runToEnd(QCoro::Task<> &task, std::exception_ptr &error, bool &done, QEventLoop &loop)
{
    try {
        co_await task;
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}

} // namespace detail

// Runs the event loop until the task completes; returns its value or rethrows its exception.
template <typename T> T waitForTask(QCoro::Task<T> task)
{
    QEventLoop loop;
    std::exception_ptr error;
    bool done = false;
    if constexpr (std::is_void_v<T>) {
        auto runner = detail::runToEnd(task, error, done, loop);
        if (!done)
            loop.exec();
        if (error)
            std::rethrow_exception(error);
    } else {
        std::optional<T> result;
        auto runner = detail::runToEnd(task, result, error, done, loop);
        if (!done)
            loop.exec();
        if (error)
            std::rethrow_exception(error);
        return std::move(*result);
    }
}

namespace detail {

template <typename T> QCoro::Task<T> awaitFuture(QFuture<T> future)
{
    if constexpr (std::is_void_v<T>)
        co_await future;
    else
        co_return co_await future;
}

} // namespace detail

// The same for a future (AppDatabase::run, transaction): awaited the way screens await it.
template <typename T> T waitForFuture(QFuture<T> future)
{
    return waitForTask(detail::awaitFuture(std::move(future)));
}

} // namespace korvik::testsupport
