#include "features/invoices/domain/calendar_days.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <vector>

#include <QStringList>

namespace korvik::invoices {

QDate localDate(const DateTime &value)
{
    return value.toLocal().date();
}

int localYear(const DateTime &value)
{
    return localDate(value).year();
}

namespace {

// The system zone's offsets, read once per process as a table of its transitions: a conversion in
// local time asks the C library, which looks at the zone file again on every call when TZ is not
// set, and a conversion through QTimeZone works its rules out again on every call.
struct ZoneTable
{
    bool valid = false;
    qint64 fromMs = 0;
    qint64 toMs = 0;
    int initialOffsetS = 0;
    std::vector<qint64> atMs;
    std::vector<int> offsetS;
};

const ZoneTable &systemZoneTable()
{
    static const ZoneTable table = [] {
        ZoneTable t;
        const QTimeZone zone = QTimeZone::systemTimeZone();
        if (!zone.isValid())
            return t;
        const QDateTime from(QDate(1900, 1, 1), QTime(0, 0), Qt::UTC);
        const QDateTime to(QDate(2200, 1, 1), QTime(0, 0), Qt::UTC);
        t.fromMs = from.toMSecsSinceEpoch();
        t.toMs = to.toMSecsSinceEpoch();
        t.initialOffsetS = zone.offsetFromUtc(from);
        for (const QTimeZone::OffsetData &change : zone.transitions(from, to)) {
            t.atMs.push_back(change.atUtc.toMSecsSinceEpoch());
            t.offsetS.push_back(change.offsetFromUtc);
        }
        // Past the last transition the zone lists, its rule is not in the table: those values
        // are read the slow way.
        if (!t.atMs.empty())
            t.toMs = t.atMs.back();
        t.valid = true;
        return t;
    }();
    return table;
}

qint64 floorDiv(qint64 value, qint64 by)
{
    return value >= 0 ? value / by : -((-value + by - 1) / by);
}

} // namespace

QDate LocalDayReader::dayOf(const DateTime &value)
{
    const qint64 micros = value.microsecondsSinceEpoch();
    if (m_day.isValid() && micros >= m_startMicros && micros < m_endMicros)
        return m_day;
    const ZoneTable &zone = systemZoneTable();
    const qint64 ms = floorDiv(micros, 1000);
    if (!zone.valid || ms < zone.fromMs || ms >= zone.toMs) {
        m_day = localDate(value);
        m_startMicros = DateTime::startOfDay(m_day).microsecondsSinceEpoch();
        m_endMicros = DateTime::startOfDay(m_day.addDays(1)).microsecondsSinceEpoch();
        return m_day;
    }
    const auto next = std::upper_bound(zone.atMs.begin(), zone.atMs.end(), ms);
    const size_t index = static_cast<size_t>(next - zone.atMs.begin());
    const int offset = index == 0 ? zone.initialOffsetS : zone.offsetS[index - 1];
    const qint64 localMs = ms + qint64(offset) * 1000;
    constexpr qint64 kDayMs = 86400000;
    constexpr qint64 kEpochJulianDay = 2440588;
    const qint64 dayIndex = floorDiv(localMs, kDayMs);
    m_day = QDate::fromJulianDay(kEpochJulianDay + dayIndex);
    // The day's bounds in this offset, cut at the offset's neighbouring transitions.
    qint64 start = dayIndex * kDayMs - qint64(offset) * 1000;
    qint64 end = start + kDayMs;
    if (index > 0)
        start = std::max(start, zone.atMs[index - 1]);
    if (index < zone.atMs.size())
        end = std::min(end, zone.atMs[index]);
    m_startMicros = start * 1000;
    m_endMicros = end * 1000;
    return m_day;
}

QString calendarAgeText(QDate from, QDate to)
{
    if (!from.isValid() || !to.isValid() || from > to)
        return QStringLiteral("0 dana");

    // The month count from the calendar fields, then one back when that month is not yet
    // reached; QDate::addMonths clamps to the month's last day.
    int months = (to.year() - from.year()) * 12 + (to.month() - from.month());
    while (months > 0 && from.addMonths(months) > to)
        --months;
    const qint64 days = from.addMonths(months).daysTo(to);

    QStringList parts;
    if (months >= 12)
        parts << QString::number(months / 12) + QLatin1Char('g');
    if (months % 12 != 0)
        parts << QString::number(months % 12) + QLatin1Char('m');
    if (days > 0 || months == 0)
        parts << QString::number(days) + (days == 1 ? QStringLiteral(" dan") : QStringLiteral(" dana"));
    return parts.join(QLatin1Char(' '));
}

} // namespace korvik::invoices
