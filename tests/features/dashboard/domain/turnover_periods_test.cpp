/*
 * Pins down the calendar arithmetic of the turnover periods: the rolling twelve-month window, the
 * bounds of the three client periods and the list of years to choose from. Bounds are expected as
 * dates, with the end given both as the last day inside and as the first day outside. Overloads
 * that take a moment must reach the same dates as those that take a day, whatever the hour and
 * even when the clocks change. The moment tests assume that local time is Belgrade time.
 */
#include "features/dashboard/domain/available_years.h"
#include "features/dashboard/domain/client_turnover_period.h"
#include "features/dashboard/domain/rolling_turnover_period.h"

#include "core/time/date_time.h"
#include "test_main.h"

Q_DECLARE_METATYPE(korvik::DateTime)

using namespace korvik;
using namespace korvik::dashboard;

class TurnoverPeriodsTest : public QObject
{
    Q_OBJECT

private slots:
    // The window starts one day after the same date a year earlier, so 15 March 2025 gives 16
    // March 2024. Its length is 366 days when a 29 February falls inside it and 365 otherwise,
    // which is why the length has a column of its own.
    void rollingWindow_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<int>("days");
        QTest::newRow("middle of March") << QDate(2025, 3, 15) << QDate(2024, 3, 16) << 365;
        // 2023 has no 29 February. Falling back to the 28th and adding a day gives 1 March, the
        // same start as for 28 February 2024 below, so those two windows differ only in their end
        // and length.
        QTest::newRow("29 February") << QDate(2024, 2, 29) << QDate(2023, 3, 1) << 366;
        // The leap day is the first day of this window; for 1 March 2025 in the next row it is
        // already outside.
        QTest::newRow("28 February after a leap day") << QDate(2025, 2, 28) << QDate(2024, 2, 29) << 366;
        QTest::newRow("1 March after a leap year") << QDate(2025, 3, 1) << QDate(2024, 3, 2) << 365;
        QTest::newRow("28 February of a leap year") << QDate(2024, 2, 28) << QDate(2023, 3, 1) << 365;
        QTest::newRow("1 January") << QDate(2025, 1, 1) << QDate(2024, 1, 2) << 366;
        QTest::newRow("31 December") << QDate(2025, 12, 31) << QDate(2025, 1, 1) << 365;
    }

    void rollingWindow()
    {
        QFETCH(QDate, day);
        QFETCH(QDate, start);
        QFETCH(int, days);
        const RollingTurnoverPeriod period = rolling12MonthPeriod(day);
        QCOMPARE(period.start, start);
        QCOMPARE(period.end, day);
        QCOMPARE(period.endExclusive(), day.addDays(1));
        // daysTo() counts the steps between two dates. Both start and end belong to the window,
        // hence the extra one.
        QCOMPARE(period.start.daysTo(period.end) + 1, qint64(days));
    }

    void timeOfDayDoesNotMatter_data()
    {
        QTest::addColumn<DateTime>("moment");
        QTest::newRow("midnight") << DateTime::local(2025, 3, 15);
        QTest::newRow("morning") << DateTime::local(2025, 3, 15, 9, 30);
        // The latest value the day can hold: rounding it up would move the whole window to the
        // 16th.
        QTest::newRow("last microsecond") << DateTime::local(2025, 3, 15, 23, 59, 59, 999, 999);
        // 23:30 UTC on the 14th is already the 15th in Belgrade.
        QTest::newRow("a UTC value is read as local") << DateTime::utc(2025, 3, 14, 23, 30);
    }

    void timeOfDayDoesNotMatter()
    {
        QFETCH(DateTime, moment);
        QCOMPARE(rolling12MonthPeriod(moment), rolling12MonthPeriod(QDate(2025, 3, 15)));
    }

    // Clocks go forward on 30 March 2025 and 29 March 2026 and back on 26 October 2025 in
    // Belgrade: those days are 23 and 25 hours long.
    void daylightSavingMovesNoBound()
    {
        // The day before `start` is the day the clocks go forward.
        const RollingTurnoverPeriod afterSpring = rolling12MonthPeriod(QDate(2026, 3, 30));
        QCOMPARE(afterSpring.start, QDate(2025, 3, 31));
        // Both sides of the starting midnight: 00:00 on the 31st is inside, one second earlier is
        // outside.
        QVERIFY(afterSpring.contains(DateTime::local(2025, 3, 31)));
        QVERIFY(!afterSpring.contains(DateTime::local(2025, 3, 30, 23, 59, 59)));
        QCOMPARE(afterSpring.startMoment(), DateTime::local(2025, 3, 31));

        // `end` is the day the clocks go forward: the next midnight is 23 hours later.
        const RollingTurnoverPeriod endingOnSpring = rolling12MonthPeriod(DateTime::local(2025, 3, 30, 12));
        QCOMPARE(endingOnSpring.end, QDate(2025, 3, 30));
        QVERIFY(endingOnSpring.contains(DateTime::local(2025, 3, 30, 23, 30)));
        // A bound found by adding 24 hours to midnight would land at 01:00 on 31 March and wrongly
        // let this moment in. The end has to be the next calendar midnight.
        QVERIFY(!endingOnSpring.contains(DateTime::local(2025, 3, 31)));
        QCOMPARE(endingOnSpring.endExclusiveMoment(), DateTime::local(2025, 3, 31));
        // Seconds since the epoch measure real elapsed time, so the missing hour shows: 82,800
        // seconds instead of 86,400.
        QCOMPARE(endingOnSpring.endExclusiveMoment().secondsSinceEpoch() -
                     DateTime::local(2025, 3, 30).secondsSinceEpoch(),
                 qint64(23 * 3600));

        // `end` is the day the clocks go back: 25 hours to the next midnight.
        const RollingTurnoverPeriod endingOnAutumn = rolling12MonthPeriod(QDate(2025, 10, 26));
        QCOMPARE(endingOnAutumn.endExclusiveMoment(), DateTime::local(2025, 10, 27));
        // The opposite risk to spring: midnight plus 24 hours would be 23:00 on the same day, and
        // this moment would fall out of the window.
        QVERIFY(endingOnAutumn.contains(DateTime::local(2025, 10, 26, 23, 59)));
        QVERIFY(!endingOnAutumn.contains(DateTime::local(2025, 10, 27)));
        QCOMPARE(endingOnAutumn.start, QDate(2024, 10, 27));
    }

    void clientTurnoverPeriods_data()
    {
        // The enum value travels as an int and is cast back in the test, so it needs no meta-type
        // of its own.
        QTest::addColumn<int>("period");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("endExclusive");
        const QDate day(2025, 5, 10);
        // Covers the whole calendar year, up to 1 January 2026, although the reference day is 10
        // May.
        QTest::newRow("this year") << int(ClientTurnoverPeriod::thisYear) << QStringLiteral("Ova godina")
                                   << QDate(2025, 1, 1) << QDate(2026, 1, 1);
        QTest::newRow("previous year") << int(ClientTurnoverPeriod::previousYear) << QStringLiteral("Prethodna godina")
                                       << QDate(2024, 1, 1) << QDate(2025, 1, 1);
        // Follows the rolling rule instead of the calendar year: 10 May 2025 itself is the last
        // day inside.
        QTest::newRow("last 12 months") << int(ClientTurnoverPeriod::last12Months)
                                        << QStringLiteral("Poslednjih 12 meseci") << QDate(2024, 5, 11)
                                        << QDate(2025, 5, 11);
    }

    void clientTurnoverPeriods()
    {
        QFETCH(int, period);
        QFETCH(QString, label);
        QFETCH(QDate, start);
        QFETCH(QDate, endExclusive);
        const ClientTurnoverPeriod value = static_cast<ClientTurnoverPeriod::Value>(period);
        QCOMPARE(value.label(), label);
        QCOMPARE(value.bounds(QDate(2025, 5, 10)), (TurnoverBounds{start, endExclusive}));
        QCOMPARE(value.bounds(DateTime::local(2025, 5, 10, 22, 15)), (TurnoverBounds{start, endExclusive}));
    }

    void clientTurnoverPeriodOrder()
    {
        const QList<ClientTurnoverPeriod> values = ClientTurnoverPeriod::values();
        // A failed QCOMPARE leaves the test function, so the fixed positions below are not read
        // from a shorter list.
        QCOMPARE(values.size(), 3);
        QCOMPARE(values[0].name(), QStringLiteral("thisYear"));
        QCOMPARE(values[1].name(), QStringLiteral("previousYear"));
        QCOMPARE(values[2].name(), QStringLiteral("last12Months"));
    }

    // Years come back newest first and without repeats: two dates in 2023 give one entry. The
    // current year is in the list even when no date falls in it.
    void years_data()
    {
        QTest::addColumn<QList<DateTime>>("dates");
        QTest::addColumn<QList<int>>("years");
        QTest::newRow("no dates") << QList<DateTime>() << QList<int>{2025};
        QTest::newRow("repeated and older years")
            << QList<DateTime>{DateTime::local(2023, 5, 1), DateTime::local(2023, 9, 9), DateTime::local(2021, 2, 3)}
            << QList<int>{2025, 2023, 2021};
        // Local midnight of 1 January is 23:00 of 31 December in UTC: still its own year.
        QTest::newRow("1 January at midnight")
            << QList<DateTime>{DateTime::local(2024, 1, 1)} << QList<int>{2025, 2024};
        // A year after the current one is kept and sorts ahead of it.
        QTest::newRow("a later year") << QList<DateTime>{DateTime::local(2026, 1, 3)} << QList<int>{2026, 2025};
    }

    void years()
    {
        QFETCH(QList<DateTime>, dates);
        QFETCH(QList<int>, years);
        // The current year is passed in, so the rows hold in whatever year the test runs.
        QCOMPARE(availableYears(dates, 2025), years);
    }

    // Leaves the second argument out, which makes the real current year the default.
    void yearsIncludeTheCurrentYear() { QCOMPARE(availableYears({}), QList<int>{QDate::currentDate().year()}); }
};

KORVIK_TEST_GUILESS_MAIN(TurnoverPeriodsTest)
#include "turnover_periods_test.moc"
