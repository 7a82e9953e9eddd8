#include "app/providers/local_day_ticker.h"

#include "core/platform/clock.h"

#include <algorithm>

namespace korvik::app::providers {

namespace {

// A timer longer than this is armed again when it runs out, so a clock that jumps
// (suspend, a manual change) is noticed within the hour.
constexpr qint64 kLongestWaitMs = 60 * 60 * 1000;

} // namespace

LocalDayTicker::LocalDayTicker(std::shared_ptr<const platform::Clock> clock, QObject *parent)
    : QObject(parent), m_clock(std::move(clock)), m_day(m_clock->now().toLocal().date())
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::CoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, &LocalDayTicker::fire);
    arm();
}

void LocalDayTicker::fire()
{
    const QDate today = m_clock->now().toLocal().date();
    const bool changed = today != m_day;
    m_day = today;
    arm();
    if (changed)
        emit dayChanged(today);
}

void LocalDayTicker::arm()
{
    const DateTime now = m_clock->now();
    const DateTime midnight = DateTime::startOfDay(now.toLocal().date().addDays(1));
    // A second past midnight, so the clock reads the new day when the timer runs out.
    const qint64 waitMs = (midnight.millisecondsSinceEpoch() - now.millisecondsSinceEpoch()) + 1000;
    m_timer.start(std::chrono::milliseconds(std::clamp<qint64>(waitMs, 1000, kLongestWaitMs)));
}

} // namespace korvik::app::providers
