#pragma once

#include <QObject>

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace korvik::account {

namespace detail {

// The end of one queued operation, which the next one waits for.
class QueueTurn : public QObject
{
    Q_OBJECT

public:
    bool over() const noexcept { return m_over; }
    void finish()
    {
        m_over = true;
        Q_EMIT finished();
    }

Q_SIGNALS:
    void finished();

private:
    bool m_over = false;
};

} // namespace detail

// Runs coroutines one after another, in the order they were queued: each starts once the
// one before it has ended, whatever its outcome, and gives its own result or failure to its
// own caller only.
class SerialQueue
{
public:
    // `operation` is called (and its task started) when its turn comes.
    template <typename Operation> auto run(Operation operation) -> decltype(operation())
    {
        auto turn = std::make_shared<detail::QueueTurn>();
        auto previous = std::exchange(m_last, turn);
        return runAfter(std::move(previous), std::move(turn), std::move(operation));
    }

private:
    template <typename Operation>
    static auto runAfter(std::shared_ptr<detail::QueueTurn> previous, std::shared_ptr<detail::QueueTurn> turn,
                         Operation operation) -> decltype(operation())
    {
        using Result = typename std::remove_cvref_t<decltype(operation())>::value_type;
        if (previous && !previous->over())
            co_await qCoro(previous.get(), &detail::QueueTurn::finished);
        previous.reset();
        std::exception_ptr failure;
        if constexpr (std::is_void_v<Result>) {
            try {
                co_await operation();
            } catch (...) {
                failure = std::current_exception();
            }
            turn->finish();
            if (failure)
                std::rethrow_exception(failure);
        } else {
            std::optional<Result> result;
            try {
                result.emplace(co_await operation());
            } catch (...) {
                failure = std::current_exception();
            }
            turn->finish();
            if (failure)
                std::rethrow_exception(failure);
            co_return std::move(*result);
        }
    }

    std::shared_ptr<detail::QueueTurn> m_last;
};

} // namespace korvik::account
