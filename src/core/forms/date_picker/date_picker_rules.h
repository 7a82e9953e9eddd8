#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

namespace korvik::forms {

// The calendar arithmetic of the date picker, on calendar days only (QDate), so daylight
// saving changes never move a boundary.
namespace date_picker_rules {

// The local calendar day of a moment.
QDate calendarDay(const QDateTime &moment);
QDate clampDate(QDate day, QDate firstDate, QDate lastDate);
// month may be 0 (December of the year before) or 13 (January of the year after).
bool monthIntersectsRange(int year, int month, QDate firstDate, QDate lastDate);
// displayedMonth is the first day of a month; the result is the first day of the month
// delta months away.
QDate moveMonth(QDate displayedMonth, int delta);
bool canGoToPreviousMonth(QDate displayedMonth, QDate firstDate, QDate lastDate);
bool canGoToNextMonth(QDate displayedMonth, QDate firstDate, QDate lastDate);
// The month shown after choosing year Y: the same month number, raised to firstDate's month
// in firstDate's year and lowered to lastDate's month in lastDate's year.
QDate monthAfterYearChange(int year, int month, QDate firstDate, QDate lastDate);
int daysInMonth(int year, int month);
// Weekdays counted Sunday = 0 .. Saturday = 6.
int weekdayIndex(Qt::DayOfWeek day);
int leadingEmptyCells(QDate displayedMonth, Qt::DayOfWeek firstDayOfWeek);
int gridRows(QDate displayedMonth, Qt::DayOfWeek firstDayOfWeek);
// "datePickerDay-2025-03-05".
QString dayKey(QDate day);

} // namespace date_picker_rules

} // namespace korvik::forms
