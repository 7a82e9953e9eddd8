/*
 * Turns a period choice into its fixed name, its screen label and a half-open range of days. The
 * range depends on the day it is viewed from, and a date-time is first reduced to its local day.
 */
#include "features/dashboard/domain/client_turnover_period.h"

#include "features/dashboard/domain/rolling_turnover_period.h"
#include "features/invoices/domain/calendar_days.h"

namespace korvik::dashboard {

const QList<ClientTurnoverPeriod> &ClientTurnoverPeriod::values()
{
    static const QList<ClientTurnoverPeriod> all{thisYear, previousYear, last12Months};
    return all;
}

QString ClientTurnoverPeriod::name() const
{
    switch (m_value) {
    case thisYear:
        return QStringLiteral("thisYear");
    case previousYear:
        return QStringLiteral("previousYear");
    case last12Months:
        return QStringLiteral("last12Months");
    }
    return {};
}

QString ClientTurnoverPeriod::label() const
{
    switch (m_value) {
    case thisYear:
        return QStringLiteral("Ova godina");
    case previousYear:
        return QStringLiteral("Prethodna godina");
    case last12Months:
        return QStringLiteral("Poslednjih 12 meseci");
    }
    return {};
}

TurnoverBounds ClientTurnoverPeriod::bounds(QDate day) const
{
    switch (m_value) {
    case thisYear:
        // Ending on the next 1 January keeps 31 December inside: seen on 15 May 2025, this is 1
        // January 2025 to 1 January 2026, and the previous year ends where this one starts.
        return TurnoverBounds{QDate(day.year(), 1, 1), QDate(day.year() + 1, 1, 1)};
    case previousYear:
        return TurnoverBounds{QDate(day.year() - 1, 1, 1), QDate(day.year(), 1, 1)};
    case last12Months:
        // The window includes `day` itself, so the exclusive end is the day after.
        return TurnoverBounds{rolling12MonthPeriod(day).start, day.addDays(1)};
    }
    return {};
}

TurnoverBounds ClientTurnoverPeriod::bounds(const DateTime &moment) const
{
    return bounds(invoices::localDate(moment));
}

} // namespace korvik::dashboard
