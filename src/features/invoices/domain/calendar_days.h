#pragma once

#include "core/time/date_time.h"

#include <QDate>
#include <QString>

namespace korvik::invoices {

// Business dates are local calendar days. A day is read from the value's local wall clock,
// never by counting 86,400-second steps: a daylight-saving day is 23 or 25 hours long and
// still one day, and a date stored as local midnight keeps its own year.
QDate localDate(const DateTime &value);
int localYear(const DateTime &value);

// localDate for many values: the reader reads days in the system zone, which is read once per
// process (a local-time conversion asks the C library, which looks at the zone file again on
// every call when TZ is not set), and keeps the bounds of the last day it found, asking again
// only for a value outside them. Values that come in order cost two readings a day.
class LocalDayReader
{
public:
    QDate dayOf(const DateTime &value);

private:
    QDate m_day;
    qint64 m_startMicros = 0; // local midnight of m_day
    qint64 m_endMicros = 0;   // local midnight of the next day
};

// The calendar age from one day to a later one: whole years as "1g", remaining months as
// "2m", then the days as "1 dan" or "5 dana" when there are any or when not a whole month
// has passed; joined by blanks ("1g 2m 5 dana", "3m", "0 dana"). A start after the end gives
// "0 dana". A month is reached on the same day number, or on the last day of a shorter month
// (31 January to 28 February is one month).
QString calendarAgeText(QDate from, QDate to);

} // namespace korvik::invoices
