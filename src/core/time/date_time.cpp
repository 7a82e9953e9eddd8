/*
 * Holds an instant as a signed count of microseconds since 1970 plus a UTC flag, and derives
 * calendar fields and text from the two. The calendar work goes through QDateTime, which knows
 * time zones but stops at milliseconds, so the last three digits are split off and added back
 * separately. Scaling up to microseconds is checked for overflow; scaling down rounds toward minus
 * infinity, so that instants before 1970 split the same way as later ones.
 */
#include "core/time/date_time.h"

#include "core/errors/errors.h"

#include <QDateTime>
#include <QHashFunctions>

namespace korvik {

namespace {

// C++ division truncates toward zero, so -1 / 1000 is 0. When there is a remainder and the signs
// differ, one is taken off, which gives -1. The divisor must not be zero.
constexpr qint64 floorDiv(qint64 a, qint64 b) noexcept
{
    const qint64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Microseconds cover about 292,000 years either side of 1970; beyond that the value
// cannot be held and is refused instead of wrapping.
qint64 toMicros(qint64 value, qint64 factor)
{
    qint64 micros = 0;
    if (__builtin_mul_overflow(value, factor, &micros))
        throw RangeError(QStringLiteral("Datum je izvan dozvoljenog opsega."));
    return micros;
}

// Rounds down to the millisecond: -1 microsecond in UTC becomes 23:59:59.999 on 1969-12-31, not
// midnight of the next day.
QDateTime qtDateTime(qint64 micros, bool utc)
{
    return QDateTime::fromMSecsSinceEpoch(floorDiv(micros, 1000), utc ? Qt::UTC : Qt::LocalTime);
}

DateTime fromFields(int year, int month, int day, int hour, int minute, int second, int millisecond, int microsecond,
                    bool utc)
{
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, millisecond);
    // QDate and QTime hold impossible fields as invalid values, so 30 February or 25:00 stops
    // here, before they are combined. Qt has no field for microseconds, hence the explicit range.
    if (!date.isValid() || !time.isValid() || microsecond < 0 || microsecond > 999)
        throw ArgumentError(QStringLiteral("date-time"), QStringLiteral("Neispravan datum ili vreme."));
    const QDateTime qt(date, time, utc ? Qt::UTC : Qt::LocalTime);
    qint64 micros = 0;
    // The sum needs its own check even after the product has fitted: the largest count ends in
    // 807, so in the last millisecond that fits, 807 extra microseconds are accepted and 808 are
    // refused.
    if (__builtin_add_overflow(toMicros(qt.toMSecsSinceEpoch(), 1000), qint64(microsecond), &micros))
        throw RangeError(QStringLiteral("Datum je izvan dozvoljenog opsega."));
    return DateTime::fromMicrosecondsSinceEpoch(micros, utc);
}

} // namespace

DateTime DateTime::fromMicrosecondsSinceEpoch(qint64 microseconds, bool utc)
{
    return DateTime(microseconds, utc);
}

DateTime DateTime::fromMillisecondsSinceEpoch(qint64 milliseconds, bool utc)
{
    return DateTime(toMicros(milliseconds, 1000), utc);
}

DateTime DateTime::fromSecondsSinceEpoch(qint64 seconds)
{
    return DateTime(toMicros(seconds, 1000000), false);
}

DateTime DateTime::local(int year, int month, int day, int hour, int minute, int second, int millisecond,
                         int microsecond)
{
    return fromFields(year, month, day, hour, minute, second, millisecond, microsecond, false);
}

DateTime DateTime::utc(int year, int month, int day, int hour, int minute, int second, int millisecond, int microsecond)
{
    return fromFields(year, month, day, hour, minute, second, millisecond, microsecond, true);
}

DateTime DateTime::fromQDateTime(const QDateTime &value)
{
    const bool utc = value.timeSpec() == Qt::UTC;
    return fromMicrosecondsSinceEpoch(toMicros(value.toMSecsSinceEpoch(), 1000), utc);
}

QDateTime DateTime::toQDateTime() const
{
    return qtDateTime(m_micros, m_utc);
}

DateTime DateTime::startOfDay(QDate date)
{
    // Qt gives the first moment that exists on the date, which is later than 00:00 where a clock
    // change skips midnight.
    return fromMillisecondsSinceEpoch(date.startOfDay(Qt::LocalTime).toMSecsSinceEpoch());
}

qint64 DateTime::millisecondsSinceEpoch() const noexcept
{
    return floorDiv(m_micros, 1000);
}

qint64 DateTime::secondsSinceEpoch() const noexcept
{
    return floorDiv(m_micros, 1000000);
}

QDate DateTime::date() const
{
    return qtDateTime(m_micros, m_utc).date();
}

QTime DateTime::time() const
{
    return qtDateTime(m_micros, m_utc).time();
}

int DateTime::microsecond() const noexcept
{
    // The rest after the rounded-down millisecond, so it is not negative before 1970 either: for
    // -1 it is -1 - (-1 * 1000) = 999. This pairs with the millisecond that time() shows.
    return static_cast<int>(m_micros - floorDiv(m_micros, 1000) * 1000);
}

DateTime DateTime::addMicroseconds(qint64 microseconds) const noexcept
{
    // Moves the instant and keeps the flag. 24 hours added across a clock change therefore land on
    // another local hour.
    return DateTime(m_micros + microseconds, m_utc);
}

QString DateTime::toIsoString() const
{
    // Date and time are taken from one conversion, so both belong to the same instant and frame.
    const QDateTime qt = qtDateTime(m_micros, m_utc);
    const QDate d = qt.date();
    const QTime t = qt.time();
    const int year = d.year();
    // Years outside 0..9999 take a sign and six digits, the ISO-8601 expanded form.
    QString text = (year >= 0 && year <= 9999) ? QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0'))
                                               : (year < 0 ? QStringLiteral("-") : QStringLiteral("+")) +
                                                     QStringLiteral("%1").arg(qAbs(year), 6, 10, QLatin1Char('0'));
    text += QStringLiteral("-%1-%2T%3:%4:%5.%6")
                .arg(d.month(), 2, 10, QLatin1Char('0'))
                .arg(d.day(), 2, 10, QLatin1Char('0'))
                .arg(t.hour(), 2, 10, QLatin1Char('0'))
                .arg(t.minute(), 2, 10, QLatin1Char('0'))
                .arg(t.second(), 2, 10, QLatin1Char('0'))
                .arg(t.msec(), 3, 10, QLatin1Char('0'));
    // Joins the millisecond digits directly, padded to three: 123 ms and 5 microseconds read as
    // .123005.
    if (const int us = microsecond(); us != 0)
        text += QStringLiteral("%1").arg(us, 3, 10, QLatin1Char('0'));
    if (m_utc)
        text += QLatin1Char('Z');
    return text;
}

QString DateTime::toString() const
{
    QString text = toIsoString();
    // The ISO text contains a single T, between date and time, so the index is always found.
    text[text.indexOf(QLatin1Char('T'))] = QLatin1Char(' ');
    return text;
}

json::Json DateTime::toJson(JsonForm form) const
{
    if (form == JsonForm::IsoText)
        return json::string(toIsoString());
    // The integer carries neither the microseconds nor the flag: a UTC value comes back from
    // fromJson as a local one at the same millisecond. The text form keeps both.
    return json::Json(millisecondsSinceEpoch());
}

DateTime DateTime::fromJson(const json::Json &value)
{
    // Unsigned integers count here too, so one above the signed 64-bit range gives a RangeError,
    // not the FormatError at the end.
    if (value.is_number_integer()) {
        const auto ms = json::toInt64(value);
        if (!ms)
            throw RangeError(QStringLiteral("Datum je izvan dozvoljenog opsega."));
        return fromMillisecondsSinceEpoch(*ms);
    }
    // toQString is present for every JSON string, so the result can be dereferenced without a
    // check.
    if (value.is_string())
        return parseIso(*json::toQString(value));
    // Named by its kind only: writing the value out would recurse through a hostile
    // nesting and could copy megabytes into the text.
    throw FormatError(QStringLiteral("Neispravan datum: JSON vrednost tipa %1.").arg(QLatin1String(value.type_name())));
}

std::size_t qHash(const DateTime &value, std::size_t seed) noexcept
{
    // Hashes the same two members that operator== compares, so equal values get equal hashes. The
    // same instant with another flag is a separate key.
    return qHashMulti(seed, value.microsecondsSinceEpoch(), value.isUtc());
}

char *toString(const DateTime &value)
{
    // QTest releases the text with delete[], which is why it is allocated by qstrdup.
    return qstrdup(value.toString().toUtf8().constData());
}

} // namespace korvik
