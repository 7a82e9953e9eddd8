#pragma once

// When a failed provider is computed again. The default rule: up to 10 retries, the first
// after 200 ms and each following one after twice the previous delay, capped at 6.4 s;
// a StateError is never retried. (A failure that only passes on a dependency's failure is
// never retried either; the container decides that before it asks the policy.)
//
// The timer is injectable so that tests step through the delays without waiting.

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace korvik::app::providers {

// retryCount is the number of retries already made for the current failure streak.
using RetryPolicy = std::function<std::optional<std::chrono::milliseconds>(int retryCount, std::exception_ptr error)>;

std::optional<std::chrono::milliseconds> defaultRetryDelay(int retryCount, std::exception_ptr error);

// One scheduled call; destroying it cancels the call.
class ScheduledCall
{
public:
    virtual ~ScheduledCall() = default;
};

class RetryScheduler
{
public:
    virtual ~RetryScheduler() = default;
    // Runs `call` once after `delay` on the UI thread, unless the handle is destroyed first.
    virtual std::unique_ptr<ScheduledCall> schedule(std::chrono::milliseconds delay, std::function<void()> call) = 0;
};

// QTimer-based scheduler used by every container unless a test gives its own.
std::shared_ptr<RetryScheduler> timerRetryScheduler();

} // namespace korvik::app::providers
