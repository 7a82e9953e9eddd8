#include "core/formatters/date_formatter.h"

#include "core/time/date_time.h"

#include <QLocale>

#include <iterator>

namespace korvik::formatters {

QString formatDate(const DateTime &value)
{
    return formatDate(value.date());
}

QString formatDate(QDate date)
{
    // Forms show dates at every redraw; the locale's pattern engine is the slow way to the
    // same ten digits and dots.
    if (date.isValid() && date.year() >= 1000 && date.year() <= 9999) {
        const auto digit = [](int value) { return QChar(u'0' + value); };
        const int day = date.day();
        const int month = date.month();
        const int year = date.year();
        const QChar text[] = {digit(day / 10),       digit(day % 10),  QChar(u'.'),        digit(month / 10),
                              digit(month % 10),     QChar(u'.'),      digit(year / 1000), digit(year / 100 % 10),
                              digit(year / 10 % 10), digit(year % 10), QChar(u'.')};
        return QString(text, qsizetype(std::size(text)));
    }
    static const QLocale serbian(QLocale::Serbian, QLocale::LatinScript, QLocale::Serbia);
    static const QString pattern = QStringLiteral("dd.MM.yyyy.");
    return serbian.toString(date, pattern);
}

} // namespace korvik::formatters
