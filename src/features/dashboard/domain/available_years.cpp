/*
 * Puts the local years into a set sorted in descending order and seeded with the current year, so
 * duplicates vanish and the list is never empty: 2023, 2025, 2023 with current year 2024 give
 * 2025, 2024, 2023.
 */
#include "features/dashboard/domain/available_years.h"

#include "features/invoices/domain/calendar_days.h"

#include <QDate>

#include <functional>
#include <set>

namespace korvik::dashboard {

QList<int> availableYears(const QList<DateTime> &dates, int currentYear)
{
    std::set<int, std::greater<>> years{currentYear};
    for (const DateTime &date : dates)
        years.insert(invoices::localYear(date));
    return QList<int>(years.begin(), years.end());
}

QList<int> availableYears(const QList<DateTime> &dates)
{
    return availableYears(dates, QDate::currentDate().year());
}

} // namespace korvik::dashboard
