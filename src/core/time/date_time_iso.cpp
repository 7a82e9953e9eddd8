#include "core/time/date_time.h"

#include "core/errors/errors.h"

#include <QDateTime>
#include <QRegularExpression>

namespace korvik {

namespace {

// Extended or basic ISO-8601, date alone or with a time after "T" or a space; seconds
// may carry any number of fraction digits (microseconds are kept, the rest dropped).
const QRegularExpression &isoPattern()
{
    // \z: $ would also match before a final line break.
    static const QRegularExpression pattern(QStringLiteral(R"(^([+-]\d{6}|\d{4})-?(\d\d)-?(\d\d))"
                                                           R"((?:[T ](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?)"
                                                           R"(( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?\z)"));
    return pattern;
}

// Outside text is quoted by a short prefix only: an error text never carries a whole
// megabyte of someone's file.
constexpr qsizetype kQuotedPrefix = 40;

[[noreturn]] void refuse(const QString &text)
{
    const QString shown = text.size() > kQuotedPrefix ? text.left(kQuotedPrefix) + QStringLiteral("…") : text;
    throw FormatError(QStringLiteral("Neispravan datum: \"") + shown + QStringLiteral("\"."));
}

// Milliseconds plus the fraction as microseconds; a year the microsecond range cannot hold
// (beyond about 292,000 years from 1970) is unreadable text, never a wrapped date.
qint64 checkedMicros(qint64 milliseconds, qint64 fractionMicros, const QString &text)
{
    qint64 micros = 0;
    if (__builtin_mul_overflow(milliseconds, qint64(1000), &micros) ||
        __builtin_add_overflow(micros, fractionMicros, &micros))
        refuse(text);
    return micros;
}

} // namespace

DateTime DateTime::parseIso(const QString &text)
{
    const QRegularExpressionMatch m = isoPattern().match(text);
    if (!m.hasMatch())
        refuse(text);
    const auto number = [&m](int group) { return m.captured(group).toInt(); };

    const QDate date(number(1), number(2), number(3));
    const QTime time(number(4), number(5), number(6));
    if (!date.isValid() || !time.isValid())
        refuse(text);

    qint64 fractionMicros = 0;
    if (const QString fraction = m.captured(7); !fraction.isEmpty())
        fractionMicros = fraction.left(6).leftJustified(6, QLatin1Char('0')).toLongLong();

    if (m.captured(8).isEmpty()) {
        // No zone: a local wall-clock time, read in the process time zone.
        const qint64 ms = QDateTime(date, time, Qt::LocalTime).toMSecsSinceEpoch();
        return fromMicrosecondsSinceEpoch(checkedMicros(ms, fractionMicros, text), false);
    }

    qint64 offsetSeconds = 0;
    if (!m.captured(9).isEmpty()) {
        const int hours = number(10);
        const int minutes = number(11);
        if (hours > 23 || minutes > 59)
            refuse(text);
        offsetSeconds = (hours * 60 + minutes) * 60;
        if (m.captured(9) == QLatin1String("-"))
            offsetSeconds = -offsetSeconds;
    }
    const qint64 ms = QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch() - offsetSeconds * 1000;
    return fromMicrosecondsSinceEpoch(checkedMicros(ms, fractionMicros, text), true);
}

} // namespace korvik
