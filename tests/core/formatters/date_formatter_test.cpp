#include "core/formatters/date_formatter.h"
#include "core/time/date_time.h"
#include "test_main.h"

using korvik::DateTime;
using korvik::formatters::formatDate;

class DateFormatterTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void formatsDates_data();
    void formatsDates();
};

void DateFormatterTest::formatsDates_data()
{
    QTest::addColumn<DateTime>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("padded day and month, final dot") << DateTime::local(2025, 3, 5, 14, 7) << "05.03.2025.";
    QTest::newRow("last second of the year") << DateTime::local(2025, 12, 31, 23, 59, 59) << "31.12.2025.";
    // A UTC value shows its own calendar day, not Belgrade's.
    QTest::newRow("utc keeps its own fields") << DateTime::utc(2024, 12, 31, 23, 30) << "31.12.2024.";
    QTest::newRow("same instant as local") << DateTime::utc(2024, 12, 31, 23, 30).toLocal() << "01.01.2025.";
}

void DateFormatterTest::formatsDates()
{
    QFETCH(DateTime, value);
    QFETCH(QString, text);
    QCOMPARE(formatDate(value), text);
    QCOMPARE(formatDate(value.date()), text);
}

KORVIK_TEST_GUILESS_MAIN(DateFormatterTest)
#include "date_formatter_test.moc"
