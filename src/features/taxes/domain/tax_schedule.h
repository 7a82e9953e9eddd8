#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace korvik::taxes {

// When the periods of one obligation fall due, and what the user changed about its validity.
// Stored as compact JSON in tax_obligations.schedule_json.
struct TaxSchedule
{
    int monthlyDueDay = 15;                 // in the month after the period
    QList<int> deletedDecisionYears;        // years whose decision the user deleted, in insertion order
    std::optional<QDate> endDate;           // periods that start after it are not generated
    std::optional<QString> taxpayer;        // as entered on the decision form; generation ignores it
    QList<int> quarterMonths{4, 7, 10, 13}; // due month per quarter; 13..24 lie in the next year
    QList<int> quarterDays{15, 15, 15, 15};

    // Never fails: absent, damaged or mistyped JSON (a restored backup) gives the whole default
    // schedule, never a partly filled one. "endDate" may be a date or a date-time.
    static TaxSchedule decode(const std::optional<QString> &text);
    // Validates first, then the keys in their fixed order, compact.
    QString encode() const;
    // FormatError "Neispravan raspored poreskih rokova." unless the days and months are in range.
    void validate() const;
    bool isValid() const;

    // The due date of the period of month (1..12) in year; a due day beyond the month's end
    // falls on its last day.
    QDate due(int year, int month, bool quarterly = false) const;

    TaxSchedule withDeletedDecisionYears(QList<int> years) const;
    TaxSchedule withEndDate(std::optional<QDate> date) const;
    TaxSchedule withTaxpayer(std::optional<QString> text) const;

    friend bool operator==(const TaxSchedule &, const TaxSchedule &) = default;
};

// The message of an invalid schedule.
QString invalidTaxScheduleMessage();

// The date (year, month, day) with the day reduced to the month's length: 29 February in a
// common year is 28 February, never 1 March.
QDate clampedDate(int year, int month, int day);

} // namespace korvik::taxes
