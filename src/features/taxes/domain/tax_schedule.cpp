/*
 * Computes due dates from an obligation's schedule and converts that schedule to and from JSON.
 * Decoding reads the keys one by one and leaves through BadSchedule as soon as a value has the
 * wrong type, then applies the same range check that encoding enforces. The with functions return
 * changed copies and check nothing, so a bad value set elsewhere surfaces at validate or encode.
 */
#include "features/taxes/domain/tax_schedule.h"

#include "core/errors/errors.h"
#include "core/json/json.h"
#include "core/time/date_time.h"

#include <algorithm>
#include <limits>

namespace korvik::taxes {

namespace {

// Thrown inside decode only, to fall back to the defaults in one place.
struct BadSchedule
{
};

// The range is checked before the cast, so 3000000000 is refused instead of wrapping to some other
// int.
std::optional<int> toInt(const Json &value)
{
    const std::optional<qint64> number = json::toInt64(value);
    if (!number || *number < std::numeric_limits<int>::min() || *number > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(*number);
}

// One entry that is not an int rejects the list, and with it the whole schedule.
QList<int> intList(const Json &value)
{
    if (!value.is_array())
        throw BadSchedule{};
    QList<int> result;
    for (const Json &entry : value) {
        const std::optional<int> number = toInt(entry);
        if (!number)
            throw BadSchedule{};
        result << *number;
    }
    return result;
}

// A JSON null counts as absent, which is how the nulls written by encode read back as unset. The
// pointer refers into the object and is valid only while that object lives unchanged.
const Json *member(const Json &object, const char *key)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return nullptr;
    return &*found;
}

Json intArray(const QList<int> &values)
{
    Json array = Json::array();
    for (const int value : values)
        array.push_back(value);
    return array;
}

bool allIn(const QList<int> &values, int low, int high)
{
    return std::all_of(values.begin(), values.end(), [low, high](int value) { return value >= low && value <= high; });
}

} // namespace

QString invalidTaxScheduleMessage()
{
    return QStringLiteral("Neispravan raspored poreskih rokova.");
}

// Year and month must form a real date: daysInMonth() is 0 for an invalid one, which would put the
// upper bound of std::clamp below its lower bound.
QDate clampedDate(int year, int month, int day)
{
    const QDate first(year, month, 1);
    return QDate(year, month, std::clamp(day, 1, first.daysInMonth()));
}

TaxSchedule TaxSchedule::decode(const std::optional<QString> &text)
{
    if (!text)
        return {};
    Json root;
    try {
        root = json::parse(*text);
    } catch (const Error &) {
        return {};
    }
    if (!root.is_object())
        return {};
    try {
        TaxSchedule schedule;
        if (const Json *years = member(root, "deletedDecisionYears"))
            schedule.deletedDecisionYears = intList(*years);
        if (const Json *end = member(root, "endDate")) {
            const std::optional<QString> endText = json::toQString(*end);
            if (!endText)
                throw BadSchedule{};
            // A text that does not parse just leaves the end date unset, while an endDate that is
            // not text rejects the whole schedule.
            try {
                const QDate day = DateTime::parseIso(*endText).toLocal().date();
                // The ISO text has four-digit years only; a date beyond them would not
                // read back.
                if (day.year() >= 1 && day.year() <= 9999)
                    schedule.endDate = day;
            } catch (const Error &) {
                schedule.endDate.reset();
            }
        }
        if (const Json *taxpayer = member(root, "taxpayer")) {
            schedule.taxpayer = json::toQString(*taxpayer);
            if (!schedule.taxpayer)
                throw BadSchedule{};
        }
        if (const Json *day = member(root, "monthlyDueDay")) {
            const std::optional<int> number = toInt(*day);
            if (!number)
                throw BadSchedule{};
            schedule.monthlyDueDay = *number;
        }
        if (const Json *months = member(root, "quarterMonths"))
            schedule.quarterMonths = intList(*months);
        if (const Json *days = member(root, "quarterDays"))
            schedule.quarterDays = intList(*days);
        // Values of the right type can still be out of range, such as a due day of 40 or three
        // quarter months.
        if (!schedule.isValid())
            return {};
        return schedule;
    } catch (const BadSchedule &) {
        return {};
    }
}

bool TaxSchedule::isValid() const
{
    return monthlyDueDay >= 1 && monthlyDueDay <= 31 && quarterMonths.size() == 4 && allIn(quarterMonths, 1, 24) &&
           quarterDays.size() == 4 && allIn(quarterDays, 1, 31);
}

void TaxSchedule::validate() const
{
    if (!isValid())
        throw FormatError(invalidTaxScheduleMessage());
}

QString TaxSchedule::encode() const
{
    validate();
    Json root = Json::object();
    if (!deletedDecisionYears.isEmpty())
        root["deletedDecisionYears"] = intArray(deletedDecisionYears);
    root["endDate"] = endDate ? json::string(endDate->toString(Qt::ISODate) + QStringLiteral("T00:00:00.000")) : Json();
    root["taxpayer"] = taxpayer ? json::string(*taxpayer) : Json();
    root["monthlyDueDay"] = monthlyDueDay;
    root["quarterMonths"] = intArray(quarterMonths);
    root["quarterDays"] = intArray(quarterDays);
    return QString::fromUtf8(json::toCompact(root));
}

// With the defaults, March 2025 is due on 15 April 2025 as a month and also as the first quarter.
// December 2025 gives due month 13 either way, which becomes 15 January 2026.
QDate TaxSchedule::due(int year, int month, bool quarterly) const
{
    // A stored month outside 1..12 (damaged row) still gets a date rather than an index fault.
    const int quarter = std::clamp((month - 1) / 3, 0, 3);
    int dueMonth = month + 1;
    int dueDay = monthlyDueDay;
    if (quarterly) {
        // The fallbacks repeat the defaults 4, 7, 10, 13 and 15, for a list with fewer than four
        // entries.
        dueMonth = quarterMonths.value(quarter, 4 + 3 * quarter);
        dueDay = quarterDays.value(quarter, 15);
    }
    int dueYear = year;
    while (dueMonth > 12) {
        dueMonth -= 12;
        ++dueYear;
    }
    // A damaged month below zero leaves a due month under 1, and clampedDate needs a real month.
    dueMonth = std::max(dueMonth, 1);
    return clampedDate(dueYear, dueMonth, dueDay);
}

TaxSchedule TaxSchedule::withDeletedDecisionYears(QList<int> years) const
{
    TaxSchedule copy = *this;
    copy.deletedDecisionYears = std::move(years);
    return copy;
}

TaxSchedule TaxSchedule::withEndDate(std::optional<QDate> date) const
{
    TaxSchedule copy = *this;
    copy.endDate = date;
    return copy;
}

TaxSchedule TaxSchedule::withTaxpayer(std::optional<QString> text) const
{
    TaxSchedule copy = *this;
    copy.taxpayer = std::move(text);
    return copy;
}

} // namespace korvik::taxes
