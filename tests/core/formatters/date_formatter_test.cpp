/*
 * Checks that dates are written as day, month and year with a dot after each part, from a
 * `DateTime` as well as from a plain `QDate`. One slot runs over a table of moments, the other
 * compares the direct formatting with Qt's Serbian Latin locale at the edges.
 */
#include "core/formatters/date_formatter.h"
#include "core/time/date_time.h"
#include "test_main.h"

#include <QLocale>

using korvik::DateTime;
using korvik::formatters::formatDate;

class DateFormatterTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void formatsDates_data();
    void formatsDates();
    // The digits written directly read as the locale's "dd.MM.yyyy." would, at the edges too.
    void matchesTheLocalePattern();
};

void DateFormatterTest::formatsDates_data()
{
    QTest::addColumn<DateTime>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("padded day and month, final dot") << DateTime::local(2025, 3, 5, 14, 7) << "05.03.2025.";
    QTest::newRow("last second of the year") << DateTime::local(2025, 12, 31, 23, 59, 59) << "31.12.2025.";
    // A UTC value shows its own calendar day, not Belgrade's.
    QTest::newRow("utc keeps its own fields") << DateTime::utc(2024, 12, 31, 23, 30) << "31.12.2024.";
    // 23:30 UTC is 00:30 the next day in Belgrade in winter, so day, month and year all change.
    // The row depends on the local time zone being ahead of UTC by at least half an hour.
    QTest::newRow("same instant as local") << DateTime::utc(2024, 12, 31, 23, 30).toLocal() << "01.01.2025.";
}

void DateFormatterTest::formatsDates()
{
    QFETCH(DateTime, value);
    QFETCH(QString, text);
    QCOMPARE(formatDate(value), text);
    // The `QDate` overload must agree with the `DateTime` one for the same calendar day.
    QCOMPARE(formatDate(value.date()), text);
}

void DateFormatterTest::matchesTheLocalePattern()
{
    const QLocale serbian(QLocale::Serbian, QLocale::LatinScript, QLocale::Serbia);
    // The years 999 and 10000 lie just outside the four-digit range, and the default `QDate()` is
    // invalid, for which the locale returns an empty string.
    for (const QDate date : {QDate(999, 12, 31), QDate(1000, 1, 1), QDate(2000, 2, 29), QDate(2026, 10, 9),
                             QDate(9999, 12, 31), QDate(10000, 1, 1), QDate()})
        QCOMPARE(formatDate(date), serbian.toString(date, QStringLiteral("dd.MM.yyyy.")));
}

KORVIK_TEST_GUILESS_MAIN(DateFormatterTest)
#include "date_formatter_test.moc"
