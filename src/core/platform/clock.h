#pragma once

#include "core/time/date_time.h"

#include <chrono>

namespace korvik::platform {

// The current time, injected wherever a rule depends on it (due dates, limits, lock-outs),
// so tests can fix and move it.
class Clock
{
public:
    virtual ~Clock();
    // The current instant as a local date-time, to the microsecond.
    virtual DateTime now() const = 0;
};

class SystemClock final : public Clock
{
public:
    DateTime now() const override;
};

// A clock that stands still until a test sets or advances it.
class FakeClock final : public Clock
{
public:
    explicit FakeClock(DateTime start = DateTime::local(2025, 1, 15, 10, 0));

    DateTime now() const override { return m_now; }
    void set(DateTime value) { m_now = value; }
    void advance(std::chrono::microseconds by) { m_now = m_now.addMicroseconds(by.count()); }

private:
    DateTime m_now;
};

} // namespace korvik::platform
