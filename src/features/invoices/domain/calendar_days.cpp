#include "features/invoices/domain/calendar_days.h"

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

QDate LocalDayReader::dayOf(const DateTime &value)
{
    const qint64 micros = value.microsecondsSinceEpoch();
    if (!m_day.isValid() || micros < m_startMicros || micros >= m_endMicros) {
        m_day = localDate(value);
        m_startMicros = DateTime::startOfDay(m_day).microsecondsSinceEpoch();
        m_endMicros = DateTime::startOfDay(m_day.addDays(1)).microsecondsSinceEpoch();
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
