#include "core/diagnostics/diagnostic_time.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

namespace korvik::diagnostics {

using std::chrono::microseconds;

QString formatDiagnosticTime(DiagnosticTimePoint time)
{
    const qint64 micros = time.time_since_epoch().count();
    // Floor division so that moments before 1970 keep a positive fraction.
    qint64 seconds = micros / 1000000;
    qint64 fraction = micros % 1000000;
    if (fraction < 0) {
        fraction += 1000000;
        --seconds;
    }
    const QDateTime utc = QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc());
    return utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('.') +
           QStringLiteral("%1").arg(fraction, 6, 10, QLatin1Char('0')) + QLatin1Char('Z');
}

std::optional<DiagnosticTimePoint> parseDiagnosticTime(const QString &text)
{
    // \z: $ would also match before a final line break.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d)(?:[ T](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?\z)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;

    const auto number = [&match](int group) { return match.captured(group).toInt(); };
    const QDate date(number(1), number(2), number(3));
    if (!date.isValid())
        return std::nullopt;
    const int hour = match.captured(4).isEmpty() ? 0 : number(4);
    const int minute = match.captured(5).isEmpty() ? 0 : number(5);
    const int second = match.captured(6).isEmpty() ? 0 : number(6);
    const QTime clock(hour, minute, second);
    if (!clock.isValid())
        return std::nullopt;
    // Digits past the microsecond are dropped, as the log never carries them.
    const QString fractionDigits = QString(match.captured(7) + QStringLiteral("000000")).left(6);
    const qint64 fraction = fractionDigits.toLongLong();

    qint64 epochSeconds = 0;
    if (match.captured(8).isEmpty()) {
        const QDateTime local(date, clock, Qt::LocalTime);
        if (!local.isValid())
            return std::nullopt;
        epochSeconds = local.toSecsSinceEpoch();
    } else {
        epochSeconds = QDateTime(date, clock, QTimeZone::utc()).toSecsSinceEpoch();
        if (!match.captured(9).isEmpty()) {
            const int offsetMinutes = number(10) * 60 + (match.captured(11).isEmpty() ? 0 : number(11));
            epochSeconds -= (match.captured(9) == QLatin1String("-") ? -1 : 1) * qint64(offsetMinutes) * 60;
        }
    }
    // A six-digit year is readable but lies beyond what microseconds since 1970 can hold;
    // such a time is absent, as any other unreadable one, never a wrapped moment.
    qint64 micros = 0;
    if (__builtin_mul_overflow(epochSeconds, qint64(1000000), &micros) ||
        __builtin_add_overflow(micros, fraction, &micros))
        return std::nullopt;
    return DiagnosticTimePoint(microseconds(micros));
}

DiagnosticTimePoint diagnosticNow()
{
    return std::chrono::time_point_cast<microseconds>(std::chrono::system_clock::now());
}

} // namespace korvik::diagnostics
