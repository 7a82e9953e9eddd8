#pragma once

#include <QDate>
#include <QString>

namespace korvik {
class DateTime;
}

namespace korvik::formatters {

// The one display form of a date: "05.03.2025." (two-digit day and month, four-digit year,
// final dot), from the value's own calendar fields (local, or UTC for a UTC value).
QString formatDate(const DateTime &value);
QString formatDate(QDate date);

} // namespace korvik::formatters
