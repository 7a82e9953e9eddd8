/*
 * Derives an entry's year from its seconds moved on by 43200, once as SQL text and once in C++.
 */
#include "core/database/schema/kpo_year.h"

#include <QTimeZone>

namespace korvik::database::schema {

namespace {
constexpr qint64 kHalfDaySeconds = 43200;
}

QString kpoYearSql(const QString &column)
{
    return QStringLiteral("CAST(strftime('%Y', ") + column + QStringLiteral(" + 43200, 'unixepoch') AS INTEGER)");
}

int kpoYearOfSeconds(qint64 entryDateSeconds)
{
    return QDateTime::fromSecsSinceEpoch(entryDateSeconds + kHalfDaySeconds, QTimeZone::utc()).date().year();
}

int kpoYearOf(const QDateTime &entryDate)
{
    qint64 ms = entryDate.toMSecsSinceEpoch();
    // Rounds down, as plain division rounds toward zero: -1 ms gives 0 - 1 = -1.
    qint64 seconds = ms / 1000 - (ms % 1000 < 0 ? 1 : 0);
    return kpoYearOfSeconds(seconds);
}

} // namespace korvik::database::schema
