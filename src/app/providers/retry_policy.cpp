/*
 * Decides whether and when a failed build is tried again, and supplies the timers that wait for
 * it. The delay is a pure function of the retry count and the error, and a pending call lives
 * exactly as long as its handle.
 */
#include "app/providers/retry_policy.h"

#include "core/errors/errors.h"

#include <QTimer>

#include <algorithm>

namespace korvik::app::providers {

namespace {

constexpr int maxRetries = 10;
constexpr std::chrono::milliseconds firstDelay{200};
constexpr std::chrono::milliseconds maxDelay{6400};

class TimerCall : public ScheduledCall
{
public:
    TimerCall(std::chrono::milliseconds delay, std::function<void()> call)
    {
        m_timer.setSingleShot(true);
        // The timer is a member, so destroying the handle destroys it and the call never comes.
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, std::move(call));
        m_timer.start(delay);
    }

private:
    QTimer m_timer;
};

class TimerScheduler : public RetryScheduler
{
public:
    std::unique_ptr<ScheduledCall> schedule(std::chrono::milliseconds delay, std::function<void()> call) override
    {
        return std::make_unique<TimerCall>(delay, std::move(call));
    }
};

bool isStateError(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const StateError &) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

std::optional<std::chrono::milliseconds> defaultRetryDelay(int retryCount, std::exception_ptr error)
{
    // The null check must precede isStateError, because rethrowing a null exception_ptr is
    // undefined.
    if (retryCount < 0 || retryCount >= maxRetries || !error || isStateError(error)) {
        return std::nullopt;
    }
    // 200 << 5 is already the cap, so the shift never overflows.
    const auto delay = firstDelay * (1LL << std::min(retryCount, 5));
    // Count 0 gives 200 ms, 3 gives 1600 ms, and 5 to 9 give 6400 ms; 10 was already refused
    // above.
    return std::min<std::chrono::milliseconds>(delay, maxDelay);
}

std::shared_ptr<RetryScheduler> timerRetryScheduler()
{
    static const auto scheduler = std::make_shared<TimerScheduler>();
    return scheduler;
}

} // namespace korvik::app::providers
