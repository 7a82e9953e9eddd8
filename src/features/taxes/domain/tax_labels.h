#pragma once

#include "core/time/date_time.h"

#include <QString>

namespace korvik::taxes {

// "Mart 2025." for a month 1..12; "2025." for month 0 (an annual or one-time period).
QString taxPeriodLabel(int year, int month);
// "II kvartal 2025" for the quarter whose last month is given (no final full stop).
QString taxQuarterLabel(int year, int month);
// How far a due date is from today in calendar days: "Dospeva danas", "Kasni 3 dana",
// "Dospeva za 5 dana". Times of day and daylight-saving changes play no part.
QString taxDueLabel(const DateTime &due, const DateTime &today);
// The payment purpose of one period from a decision's template with "{year}" and "{period}",
// at most 35 UTF-16 units (the IPS purpose field's unit), ending with the period text when it
// had to be shortened. A surrogate pair is never split.
QString expandTaxPurpose(const QString &purposeTemplate, int month, bool quarterly, int year);
// The first day, 00:00 local, of the calendar month before the month of now.
DateTime previousCalendarMonth(const DateTime &now);

// The most UTF-16 units the IPS purpose field takes.
inline constexpr qsizetype kTaxPurposeLimit = 35;

} // namespace korvik::taxes
