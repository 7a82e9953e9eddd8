/*
 * Turns the system clock's count since 1970 into a local DateTime, dropping anything finer than a
 * microsecond; the fake clock repeats its stored value.
 */
#include "core/platform/clock.h"

namespace korvik::platform {

Clock::~Clock() = default;

DateTime SystemClock::now() const
{
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    return DateTime::fromMicrosecondsSinceEpoch(
        std::chrono::duration_cast<std::chrono::microseconds>(sinceEpoch).count());
}

FakeClock::FakeClock(DateTime start) : m_now(start) {}

} // namespace korvik::platform
