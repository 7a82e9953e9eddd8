/*
 * Maps recurrence values to their stored codes and Serbian labels, and codes back to values,
 * through one constant table.
 */
#include "features/taxes/domain/tax_recurrence.h"

#include <array>

namespace korvik::taxes {

namespace {

struct RecurrenceText
{
    TaxRecurrence value;
    const char16_t *code;
    const char16_t *label;
};

// The rows must stand in enum order, because textOf uses the enum value as the index. A value
// added to the enum without a row here makes at() throw std::out_of_range.
constexpr std::array<RecurrenceText, 4> kRecurrences{{
    {TaxRecurrence::monthly, u"monthly", u"Mesečno"},
    {TaxRecurrence::quarterly, u"quarterly", u"Kvartalno"},
    {TaxRecurrence::annual, u"annual", u"Godišnje"},
    {TaxRecurrence::oneTime, u"one_time", u"Jednokratno"},
}};

const RecurrenceText &textOf(TaxRecurrence recurrence)
{
    return kRecurrences.at(static_cast<std::size_t>(recurrence));
}

} // namespace

QString taxRecurrenceCode(TaxRecurrence recurrence)
{
    return QString::fromUtf16(textOf(recurrence).code);
}

QString taxRecurrenceLabel(TaxRecurrence recurrence)
{
    return QString::fromUtf16(textOf(recurrence).label);
}

TaxRecurrence taxRecurrenceFromDatabase(const QString &code)
{
    for (const RecurrenceText &entry : kRecurrences) {
        if (code == QStringView(entry.code))
            return entry.value;
    }
    return TaxRecurrence::monthly;
}

} // namespace korvik::taxes
