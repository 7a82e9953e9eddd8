#pragma once

#include "core/time/date_time.h"

#include <QDate>

namespace korvik::dashboard {

// The window of the previous 12 months that the rolling turnover limit judges: whole local
// calendar days from `start` to `end`, both inclusive (365 days, or 366 with a 29 February).
struct RollingTurnoverPeriod
{
    QDate start;
    QDate end;

    // The day after `end`.
    QDate endExclusive() const { return end.addDays(1); }

    // The bounds as instants: local midnight of `start` and of the day after `end`. A stored
    // date-time lies inside exactly when start <= value < endExclusive; the day of a clock change
    // is 23 or 25 hours long and still one day.
    DateTime startMoment() const { return DateTime::startOfDay(start); }
    DateTime endExclusiveMoment() const { return DateTime::startOfDay(endExclusive()); }

    bool contains(QDate day) const { return day >= start && day <= end; }
    // By the value's local calendar day.
    bool contains(const DateTime &moment) const;

    friend bool operator==(const RollingTurnoverPeriod &, const RollingTurnoverPeriod &) = default;
};

// The one definition of the rolling window, used by the dashboard, the projection, the first
// breach, the next release, client turnover and the reports: it ends on `day` and starts on
// the day after the same day of the previous year (the last day of that month when the month
// is shorter, so 29 February starts the window on 1 March).
RollingTurnoverPeriod rolling12MonthPeriod(QDate day);
// The window of the value's local calendar day; the time of day does not matter.
RollingTurnoverPeriod rolling12MonthPeriod(const DateTime &moment);

} // namespace korvik::dashboard
