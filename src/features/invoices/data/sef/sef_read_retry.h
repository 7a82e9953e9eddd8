#pragma once

#include "features/invoices/domain/sef_read_failure.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>
#include <functional>

namespace korvik::invoices {

// Waits the given time: a timer in the program, a recording instant wait in tests.
using SefWait = std::function<QCoro::Task<>(std::chrono::milliseconds)>;

// The retry of rate-limited SEF reads: only a SefReadException `rateLimited` is retried, after
// the answer's Retry-After or 3 s × 2^attempt (at least 1 s, at most an hour), at most four
// attempts in all. After the fourth failure it still waits once more before the error goes
// on, so a caller's next read keeps to the last delay SEF asked for. Every other outcome is
// returned or raised at once. Its wait also paces the connection check.
class SefReadRetry
{
public:
    static constexpr std::chrono::milliseconds longestWait{std::chrono::hours(1)};

    // Without a wait function, a timer.
    explicit SefReadRetry(SefWait wait = {});

    // Waits `duration`, clamped to 0 .. longestWait, through the retry's wait function.
    QCoro::Task<> wait(std::chrono::milliseconds duration) const;

    template <typename T>
    QCoro::Task<T> run(std::function<QCoro::Task<T>()> operation, SefWait rateLimitWait = {}) const
    {
        for (int attempt = 0;; ++attempt) {
            std::exception_ptr limited;
            std::chrono::milliseconds delay{0};
            try {
                co_return co_await operation();
            } catch (const SefReadException &failure) {
                if (failure.failure() != SefReadFailure::rateLimited)
                    throw;
                limited = std::current_exception();
                delay = failure.retryAfter().value_or(std::chrono::seconds(3) * (1 << attempt));
            }
            co_await waitWith(rateLimitWait, std::max<std::chrono::milliseconds>(delay, std::chrono::seconds(1)));
            if (attempt >= 3)
                std::rethrow_exception(limited);
        }
    }

private:
    QCoro::Task<> waitWith(SefWait chosen, std::chrono::milliseconds duration) const;

    SefWait m_wait;
};

} // namespace korvik::invoices
