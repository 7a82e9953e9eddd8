#pragma once

#include <QDate>
#include <QtGlobal>

#include <optional>

namespace korvik::dashboard {

// The dashboard's figures for a chosen year as seen on a reference date; reports and
// reminders read the same value. Amounts are RSD minor units; the dashboard repository fills
// it.
struct DashboardSummary
{
    // Annual-limit turnover from 1 January of the reference date's year through that date.
    qint64 annualYearToDateMinor = 0;
    // The earliest day on which rolling-limit turnover of the current window drops out of it,
    // and the room under the rolling limit in the window ending that day (negative when that
    // window is over the limit): both present or both absent.
    std::optional<QDate> nextReleaseDate{};
    std::optional<qint64> headroomAtNextReleaseMinor{};
    // Annual-limit turnover of the chosen calendar year.
    qint64 annualTurnoverMinor = 0;
    // Draft pro-formas not yet expired, of the chosen year and of the rolling window.
    qint64 reservedAnnualMinor = 0;
    qint64 reservedRollingMinor = 0;
    // Active documents issued in the chosen year (issued advances included) and their unpaid
    // remainder.
    int invoiceCount = 0;
    qint64 outstandingMinor = 0;
    // Rolling-limit turnover of the window ending on the reference date, and that window.
    qint64 rollingTurnoverMinor = 0;
    QDate rollingStart;
    QDate rollingEnd;
    qint64 annualLimitMinor = 0;
    qint64 rollingLimitMinor = 0;
    // The first day, up to the reference date, whose window exceeded the rolling limit, and that
    // window's turnover: both present or both absent.
    std::optional<QDate> firstRollingBreachDate{};
    std::optional<qint64> firstRollingBreachMinor{};

    // Either may be negative; screens show them as they are.
    qint64 annualAvailableMinor() const { return annualLimitMinor - annualYearToDateMinor; }
    qint64 rollingAvailableMinor() const { return rollingLimitMinor - rollingTurnoverMinor; }

    friend bool operator==(const DashboardSummary &, const DashboardSummary &) = default;
};

} // namespace korvik::dashboard
