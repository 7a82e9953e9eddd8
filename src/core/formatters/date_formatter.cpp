#include "core/formatters/date_formatter.h"

#include "core/time/date_time.h"

#include <QLocale>

namespace korvik::formatters {

QString formatDate(const DateTime &value)
{
    return formatDate(value.date());
}

QString formatDate(QDate date)
{
    static const QLocale serbian(QLocale::Serbian, QLocale::LatinScript, QLocale::Serbia);
    static const QString pattern = QStringLiteral("dd.MM.yyyy.");
    return serbian.toString(date, pattern);
}

} // namespace korvik::formatters
