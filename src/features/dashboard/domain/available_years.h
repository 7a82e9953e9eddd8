#pragma once

#include "core/time/date_time.h"

#include <QList>

namespace korvik::dashboard {

// The years a year picker offers: the distinct local calendar years of `dates` plus
// `currentYear`, newest first.
QList<int> availableYears(const QList<DateTime> &dates, int currentYear);
// The same with the current local year at the call.
QList<int> availableYears(const QList<DateTime> &dates);

} // namespace korvik::dashboard
