/*
 * Reduces a moment to its local calendar day and works on whole days from there, so each DateTime
 * overload agrees with its QDate counterpart.
 */
#include "features/dashboard/domain/rolling_turnover_period.h"

#include "features/invoices/domain/calendar_days.h"

#include <algorithm>

namespace korvik::dashboard {

bool RollingTurnoverPeriod::contains(const DateTime &moment) const
{
    return contains(invoices::localDate(moment));
}

RollingTurnoverPeriod rolling12MonthPeriod(QDate day)
{
    const int previousYear = day.year() - 1;
    const int daysInMonth = QDate(previousYear, day.month(), 1).daysInMonth();
    // Clamped because QDate(2023, 2, 29) would be invalid: 29 February 2024 becomes 28 February
    // 2023.
    const QDate sameDayLastYear(previousYear, day.month(), std::min(day.day(), daysInMonth));
    return RollingTurnoverPeriod{sameDayLastYear.addDays(1), day};
}

RollingTurnoverPeriod rolling12MonthPeriod(const DateTime &moment)
{
    return rolling12MonthPeriod(invoices::localDate(moment));
}

} // namespace korvik::dashboard
