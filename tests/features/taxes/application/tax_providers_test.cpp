/*
 * Tests the tax providers through a container that runs on the fixture's database and clock.
 * Reading or listening to a provider starts asynchronous work, so the results are awaited with the
 * QTRY macros. A midnight is played by moving the fake clock first and firing the day ticker after
 * it; in the other order the ticker would still see the old day. The failure test reads its result
 * from the diagnostics log, which is set up once for the whole class.
 */
#include "tax_service_fixture.h"

#include "app/providers/local_day_ticker.h"
#include "app/providers/provider_container.h"
#include "app/services/providers.h"
#include "core/diagnostics/navigation_diagnostics.h"
#include "test_main.h"

#include <QFile>
#include <QTemporaryDir>

using namespace korvik;
using namespace korvik::taxes;
using namespace korvik::taxes::testing;

namespace {

std::unique_ptr<app::providers::ProviderContainer> containerOver(TaxServiceFixture &f)
{
    std::vector<app::providers::Override> overrides;
    overrides.push_back(app::appDatabaseProvider.overrideWithValue(f.database));
    overrides.push_back(app::clockProvider.overrideWithValue(std::shared_ptr<const platform::Clock>(f.clock)));
    return std::make_unique<app::providers::ProviderContainer>(std::move(overrides));
}

// Waits for the count to come back, so QTRY_COMPARE can call it again and again until the value
// fits or the time runs out.
int periodCount(TaxServiceFixture &f)
{
    return int(f.run([](database::Session &session) {
        return session.rawSelect(QStringLiteral("SELECT count(*) AS n FROM tax_periods"))
            .first()
            .requireInteger(QStringLiteral("n"));
    }));
}

} // namespace

class TaxProvidersTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { diagnostics::NavigationDiagnostics::instance().initializeIn(m_logs.path()); }

    void tickerFiresOnANewLocalDayOnly()
    {
        auto clock = std::make_shared<platform::FakeClock>(DateTime::local(2025, 6, 15, 23, 59));
        app::providers::LocalDayTicker ticker(clock);
        QList<QDate> days;
        QObject::connect(&ticker, &app::providers::LocalDayTicker::dayChanged, [&days](QDate day) { days << day; });
        ticker.fire();
        QCOMPARE(days, QList<QDate>());
        clock->set(DateTime::local(2025, 6, 16));
        ticker.fire();
        // The second call finds the 16th already announced, so the list keeps a single entry.
        ticker.fire();
        QCOMPARE(days, QList<QDate>{QDate(2025, 6, 16)});
        QCOMPARE(ticker.day(), QDate(2025, 6, 16));
    }

    void workspaceCatchUpRunsAtStartAndAtEachMidnight()
    {
        TaxServiceFixture f;
        f.create(runningObligation());
        auto container = containerOver(f);
        container->read(app::taxPeriodCatchUpProvider);
        // The clock stands at 05.06.2025 and the obligation starts in March, so March, April and
        // May have ended.
        QTRY_COMPARE(periodCount(f), 3);

        f.clock->set(DateTime::local(2025, 7, 1, 0, 0, 1));
        container->read(app::localDayTickerProvider)->fire();
        // One second into July, June has ended too and becomes the fourth period.
        QTRY_COMPARE(periodCount(f), 4);
    }

    void aFailedCatchUpIsALocalDiagnosticsEvent()
    {
        TaxServiceFixture f;
        f.create(runningObligation());
        // Aborting the insert makes the catch-up fail inside the database, with a message text
        // that the log check below can look for.
        f.workspace.execute(QStringLiteral(
            "CREATE TRIGGER fail_last BEFORE INSERT ON tax_periods BEGIN SELECT RAISE(ABORT, 'forced'); END"));
        auto container = containerOver(f);
        container->read(app::taxPeriodCatchUpProvider);
        QTRY_VERIFY(logText().contains("\"taxes.generate_failed\""));
        // The line names the failure's kind, never its message.
        QByteArray line;
        // The log is shared by the tests of this class, so the last matching line is taken.
        for (const QByteArray &entry : logText().split('\n')) {
            if (entry.contains("\"taxes.generate_failed\""))
                line = entry;
        }
        QVERIFY2(line.contains("\"errorType\"") && !line.contains("forced"), line.constData());
        QCOMPARE(periodCount(f), 0);
    }

    void upcomingDeadlinesTakeANewDayAtMidnight()
    {
        TaxServiceFixture f;
        // Two obligations: each shows its own first deadline that is not overdue.
        const qint64 id = f.create(runningObligation());
        f.catchUp(DateTime::local(2025, 6, 5));
        f.clock->set(DateTime::local(2025, 6, 15, 12));
        auto container = containerOver(f);
        QList<UpcomingTaxDeadline> latest;
        int emissions = 0;
        auto subscription = container->listen(
            app::upcomingTaxDeadlinesProvider,
            [&](const app::providers::AsyncValue<QList<UpcomingTaxDeadline>> &value) {
                // States without a value are not counted, so the counter is the number of lists
                // delivered.
                if (value.hasValue()) {
                    latest = value.value();
                    ++emissions;
                }
            },
            true);
        QTRY_COMPARE(emissions, 1);
        // March, April and May are unpaid. May is due on 15.06., which is today, and a deadline is
        // not overdue on its own day.
        QCOMPARE(latest.size(), 3);
        QCOMPARE(latest.last().period.obligationMonth, 5);
        QCOMPARE(latest.last().isOverdueAt(f.clock->now()), false);

        // A payment is one emission.
        testsupport::waitForTask(
            f.service->markPaid(f.period(id, 2025, 3).id, std::nullopt, std::nullopt, std::nullopt));
        QTRY_COMPARE(emissions, 2);
        QCOMPARE(latest.size(), 2);

        f.clock->set(DateTime::local(2025, 6, 16));
        container->read(app::localDayTickerProvider)->fire();
        // Nothing was written since the payment, so this emission comes from the ticker. April and
        // May remain, and May is now one day late.
        QTRY_COMPARE(emissions, 3);
        QCOMPARE(latest.size(), 2);
        QVERIFY(latest.last().isOverdueAt(f.clock->now()));
    }

    void restoreInvalidatesTheTaxLists()
    {
        TaxServiceFixture f;
        f.create(runningObligation());
        auto container = containerOver(f);
        int overviews = 0;
        auto subscription = container->listen(
            app::taxOverviewProvider,
            [&](const app::providers::AsyncValue<QList<TaxObligationOverview>> &value) {
                if (value.hasValue())
                    ++overviews;
            },
            true);
        QTRY_COMPARE(overviews, 1);
        // No tax row changes between the two lists, so the second one can only come from the
        // invalidation.
        app::invalidateRestoredBusinessState(*container);
        QTRY_COMPARE(overviews, 2);
    }

private:
    QByteArray logText()
    {
        // Without the flush an event could still be missing from the file. A missing path or a
        // file that cannot be opened gives an empty array, which the polling caller simply tries
        // again.
        diagnostics::NavigationDiagnostics::instance().flush();
        const auto path = diagnostics::NavigationDiagnostics::instance().logFilePath();
        QFile file(path.value_or(QString()));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return file.readAll();
    }

    // Holds the log for the life of the test object, so it outlasts the single tests.
    QTemporaryDir m_logs;
};

KORVIK_TEST_GUILESS_MAIN(TaxProvidersTest)
#include "tax_providers_test.moc"
