#pragma once

#include "core/json/json.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QtGlobal>

#include <compare>
#include <cstddef>

namespace korvik {

// An instant with microsecond precision that remembers whether it is meant as local time
// (the process time zone) or as UTC. The flag changes how calendar fields and the text
// form read, and takes part in equality: 12:00 UTC and the same instant in local time are
// different values, as the stored formats treat them.
class DateTime
{
public:
    // 1970-01-01T00:00:00Z as a local value.
    DateTime() = default;

    static DateTime fromMicrosecondsSinceEpoch(qint64 microseconds, bool utc = false);
    // These two throw RangeError when the instant does not fit in microseconds.
    static DateTime fromMillisecondsSinceEpoch(qint64 milliseconds, bool utc = false);
    // The database form: whole seconds since the epoch, read as local time.
    static DateTime fromSecondsSinceEpoch(qint64 seconds);
    // A QDateTime in UTC gives a UTC value; any other time spec gives the same instant as a
    // local value.
    static DateTime fromQDateTime(const QDateTime &value);
    // Local calendar fields in the process time zone. A time skipped by a DST change moves
    // forward by the length of the gap, as QDateTime does.
    static DateTime local(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                          int millisecond = 0, int microsecond = 0);
    static DateTime utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int millisecond = 0,
                        int microsecond = 0);
    // Local midnight at the start of the date.
    static DateTime startOfDay(QDate date);

    qint64 microsecondsSinceEpoch() const noexcept { return m_micros; }
    // Both round toward minus infinity, so one microsecond before the epoch gives -1.
    qint64 millisecondsSinceEpoch() const noexcept;
    qint64 secondsSinceEpoch() const noexcept;

    bool isUtc() const noexcept { return m_utc; }
    DateTime toUtc() const noexcept { return fromMicrosecondsSinceEpoch(m_micros, true); }
    DateTime toLocal() const noexcept { return fromMicrosecondsSinceEpoch(m_micros, false); }

    // Calendar fields in the value's own frame: the process time zone, or UTC.
    QDate date() const;
    QTime time() const;               // to the millisecond
    int microsecond() const noexcept; // 0..999 within the millisecond
    // To the millisecond, in Qt::LocalTime or Qt::UTC.
    QDateTime toQDateTime() const;

    DateTime addMicroseconds(qint64 microseconds) const noexcept;
    DateTime addMilliseconds(qint64 milliseconds) const noexcept { return addMicroseconds(milliseconds * 1000); }
    DateTime addSeconds(qint64 seconds) const noexcept { return addMicroseconds(seconds * 1000000); }

    bool isAtSameMomentAs(const DateTime &other) const noexcept { return m_micros == other.m_micros; }
    bool isBefore(const DateTime &other) const noexcept { return m_micros < other.m_micros; }
    bool isAfter(const DateTime &other) const noexcept { return m_micros > other.m_micros; }
    // Orders by instant alone (equal instants with different flags compare equivalent).
    std::strong_ordering compareInstant(const DateTime &other) const noexcept { return m_micros <=> other.m_micros; }

    friend bool operator==(const DateTime &a, const DateTime &b) noexcept
    {
        return a.m_micros == b.m_micros && a.m_utc == b.m_utc;
    }

    // ISO-8601 extended text: YYYY-MM-DDTHH:MM:SS.sss, then three more digits only when the
    // microseconds are not zero, and "Z" only for a UTC value. Local values carry no zone.
    QString toIsoString() const;
    // "2025-03-01 09:30:00.000" (with "Z" for UTC): the text form inside row and log texts.
    QString toString() const;

    // ISO-8601 date or date-time text ("2025-03-05", "2025-03-05T14:07:09.123",
    // "2025-03-05 14:07:09Z", "...+01:00", basic forms without separators too). Without a
    // zone the result is local; with one it is that instant as a UTC value. Throws
    // FormatError for anything else, including impossible fields (month 13, 25:00).
    static DateTime parseIso(const QString &text);

    // The two JSON writings: the backup form (toIsoString) or, by default, integer
    // milliseconds since the epoch.
    enum class JsonForm { Milliseconds, IsoText };
    json::Json toJson(JsonForm form = JsonForm::Milliseconds) const;
    // Reads both writings: an integer is milliseconds since the epoch taken as local time;
    // a string is parsed with parseIso. Throws FormatError for any other JSON value and for
    // unreadable text, RangeError for milliseconds beyond the range of the type.
    static DateTime fromJson(const json::Json &value);

private:
    DateTime(qint64 micros, bool utc) noexcept : m_micros(micros), m_utc(utc) {}

    qint64 m_micros = 0;
    bool m_utc = false;
};

std::size_t qHash(const DateTime &value, std::size_t seed = 0) noexcept;

// Found by QTest through argument-dependent lookup, so failed comparisons show the value.
char *toString(const DateTime &value);

} // namespace korvik
