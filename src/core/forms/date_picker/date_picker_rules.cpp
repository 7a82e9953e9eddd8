/*
 * Pure functions that answer which months and days a bounded calendar may show and how a month
 * fills a seven-column grid. Both month-step checks go through monthIntersectsRange, and gridRows
 * builds on leadingEmptyCells and daysInMonth, so cell positions and row count agree only when
 * both get the same first weekday.
 */
#include "core/forms/date_picker/date_picker_rules.h"

namespace korvik::forms::date_picker_rules {

QDate calendarDay(const QDateTime &moment)
{
    return moment.toLocalTime().date();
}

QDate clampDate(QDate day, QDate firstDate, QDate lastDate)
{
    if (day < firstDate)
        return firstDate;
    if (day > lastDate)
        return lastDate;
    return day;
}

bool monthIntersectsRange(int year, int month, QDate firstDate, QDate lastDate)
{
    // addMonths carries month 0 or 13 across the year: 2025 with month 0 gives 1 December 2024,
    // where QDate(2025, 0, 1) would be invalid.
    const QDate first = QDate(year, 1, 1).addMonths(month - 1);
    const QDate last = first.addMonths(1).addDays(-1);
    return !(last < firstDate) && !(first > lastDate);
}

QDate moveMonth(QDate displayedMonth, int delta)
{
    return QDate(displayedMonth.year(), displayedMonth.month(), 1).addMonths(delta);
}

bool canGoToPreviousMonth(QDate displayedMonth, QDate firstDate, QDate lastDate)
{
    return monthIntersectsRange(displayedMonth.year(), displayedMonth.month() - 1, firstDate, lastDate);
}

bool canGoToNextMonth(QDate displayedMonth, QDate firstDate, QDate lastDate)
{
    return monthIntersectsRange(displayedMonth.year(), displayedMonth.month() + 1, firstDate, lastDate);
}

QDate monthAfterYearChange(int year, int month, QDate firstDate, QDate lastDate)
{
    // With a range starting on 10 April 2020, choosing 2020 while February is shown gives April.
    if (year == firstDate.year() && month < firstDate.month())
        month = firstDate.month();
    if (year == lastDate.year() && month > lastDate.month())
        month = lastDate.month();
    return QDate(year, month, 1);
}

int daysInMonth(int year, int month)
{
    switch (month) {
    case 4:
    case 6:
    case 9:
    case 11:
        return 30;
    case 2: {
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        return leap ? 29 : 28;
    }
    default:
        return 31;
    }
}

int weekdayIndex(Qt::DayOfWeek day)
{
    return day == Qt::Sunday ? 0 : int(day);
}

int leadingEmptyCells(QDate displayedMonth, Qt::DayOfWeek firstDayOfWeek)
{
    const QDate first(displayedMonth.year(), displayedMonth.month(), 1);
    // Adding 7 keeps the remainder non-negative. March 2025 starts on a Saturday, so a
    // Monday-first week gives (6 - 1 + 7) % 7 = 5.
    return (weekdayIndex(Qt::DayOfWeek(first.dayOfWeek())) - weekdayIndex(firstDayOfWeek) + 7) % 7;
}

int gridRows(QDate displayedMonth, Qt::DayOfWeek firstDayOfWeek)
{
    const int cells =
        leadingEmptyCells(displayedMonth, firstDayOfWeek) + daysInMonth(displayedMonth.year(), displayedMonth.month());
    // Rounds up to whole weeks: 5 + 31 = 36 cells need 6 rows.
    return (cells + 6) / 7;
}

QString dayKey(QDate day)
{
    return QStringLiteral("datePickerDay-%1-%2-%3")
        .arg(day.year())
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.day(), 2, 10, QLatin1Char('0'));
}

} // namespace korvik::forms::date_picker_rules
