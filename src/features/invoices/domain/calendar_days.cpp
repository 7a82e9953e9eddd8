#include "features/invoices/domain/calendar_days.h"

#include <QDateTime>
#include <QTimeZone>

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

// The system zone, read once per process: a conversion in local time asks the C library, which
// looks at the zone file again on every call when TZ is not set. The zone's own rules give the
// same days without that.
const QTimeZone &systemZone()
{
    static const QTimeZone zone = QTimeZone::systemTimeZone();
    return zone;
}

} // namespace

QDate LocalDayReader::dayOf(const DateTime &value)
{
    const qint64 micros = value.microsecondsSinceEpoch();
    if (!m_day.isValid() || micros < m_startMicros || micros >= m_endMicros) {
        const QTimeZone &zone = systemZone();
        if (!zone.isValid()) {
            m_day = localDate(value);
            m_startMicros = DateTime::startOfDay(m_day).microsecondsSinceEpoch();
            m_endMicros = DateTime::startOfDay(m_day.addDays(1)).microsecondsSinceEpoch();
            return m_day;
        }
        const qint64 millis = micros >= 0 ? micros / 1000 : -((-micros + 999) / 1000);
        m_day = QDateTime::fromMSecsSinceEpoch(millis, zone).date();
        m_startMicros = m_day.startOfDay(zone).toMSecsSinceEpoch() * 1000;
        m_endMicros = m_day.addDays(1).startOfDay(zone).toMSecsSinceEpoch() * 1000;
    }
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
