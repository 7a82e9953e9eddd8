/*
 * Checks the read side of the tax feature on a fixture database: single reads, the deadline query
 * and the watches that push new values. Each test builds its own TaxServiceFixture, writes through
 * it, and reads back through the repository or a session lent by f.run. Order matters, because
 * f.catchUp has to create the periods before they can be paid or listed. The watch test counts the
 * values it receives, so it waits for one write to be heard before starting the next.
 */
#include "tax_service_fixture.h"

#include "test_main.h"

using namespace korvik;
using namespace korvik::taxes;
using namespace korvik::taxes::testing;
using korvik::testsupport::waitForTask;

namespace {

// Reduces each deadline to name and period label, so one comparison checks membership and order
// together.
QStringList describe(const QList<UpcomingTaxDeadline> &deadlines)
{
    QStringList result;
    for (const UpcomingTaxDeadline &deadline : deadlines)
        result << deadline.obligation.name + QLatin1Char(' ') + deadline.period.periodLabel;
    return result;
}

} // namespace

class TaxRepositoryTest : public QObject
{
    Q_OBJECT

private slots:
    void details()
    {
        TaxServiceFixture f;
        // An id with no obligation behind it reads as an empty optional, not as an error.
        QCOMPARE(testsupport::waitForFuture(f.repository->getDetails(42)), std::optional<TaxObligationDetails>());
        const qint64 id = f.create(runningObligation());
        TaxObligationDefinition definition{QStringLiteral("Porez"), {}, {}, {}, TaxSchedule(), {}};
        f.clock->advance(std::chrono::minutes(1));
        waitForTask(f.service->addDecision(id, runningDecision(2025, 2000), f.clock->now(), definition));
        const TaxObligationDetails details = f.details(id);
        QCOMPARE(details.decisions.size(), 2);
        QCOMPARE(details.decisions.first().amountMinor, 2000);
        QCOMPARE(details.references.size(), 2);
        // No catch-up has run in this test, so the decisions exist without any periods.
        QCOMPARE(details.periods.size(), 0);
    }

    void upcomingDeadlines()
    {
        TaxServiceFixture f;
        // Porez from January, an inactive obligation and one whose periods are all paid.
        TaxObligationInput porez = runningObligation();
        porez.validFrom = DateTime::local(2025, 1, 1);
        f.create(porez);
        TaxObligationInput inactive = runningObligation();
        inactive.name = QStringLiteral("Neaktivna");
        const qint64 inactiveId = f.create(inactive);
        TaxObligationInput paid = runningObligation();
        paid.name = QStringLiteral("Plaćena");
        const qint64 paidId = f.create(paid);
        f.catchUp(DateTime::local(2025, 6, 5));
        // Switched off only after the catch-up, so the query has to drop this obligation by its
        // flag and not for want of periods.
        f.workspace.execute(QStringLiteral("UPDATE tax_obligations SET active = 0 WHERE id = %1").arg(inactiveId));
        for (const database::TaxPeriod &period : f.details(paidId).periods)
            waitForTask(f.service->markPaid(period.id, std::nullopt, std::nullopt, std::nullopt));

        // On 10.04.2025: January and February overdue, March due 15.04; April to May exist
        // but are not visible yet, so they are not listed.
        const QList<UpcomingTaxDeadline> april = f.run([](database::Session &session) {
            return TaxRepository::upcomingDeadlines(session, DateTime::local(2025, 4, 10));
        });
        QCOMPARE(describe(april),
                 (QStringList{QStringLiteral("Porez Januar 2025."), QStringLiteral("Porez Februar 2025."),
                              QStringLiteral("Porez Mart 2025.")}));
        // On 05.06.2025: two overdue more, May the only one still ahead.
        const QList<UpcomingTaxDeadline> june = f.run([](database::Session &session) {
            return TaxRepository::upcomingDeadlines(session, DateTime::local(2025, 6, 5));
        });
        QCOMPARE(june.size(), 5);
        QCOMPARE(june.last().period.periodLabel, QStringLiteral("Maj 2025."));
        // The whole due day still counts as on time: May is due on 15.06., so 23:59 that day is
        // not overdue and midnight of the 16th is.
        QVERIFY(!june.last().isOverdueAt(DateTime::local(2025, 6, 15, 23, 59)));
        QVERIFY(june.last().isOverdueAt(DateTime::local(2025, 6, 16)));
    }

    void watchesEmitOncePerCommitAndNeverAfterARollback()
    {
        TaxServiceFixture f;
        const qint64 id = f.create(runningObligation());
        f.catchUp(DateTime::local(2025, 6, 5));
        QObject context;
        QList<std::optional<TaxObligationDetails>> details;
        QList<QList<TaxObligationDetails>> all;
        QList<QList<UpcomingTaxDeadline>> upcoming;
        // The callbacks write into the lists above by reference. The handles are declared after
        // those lists and are therefore destroyed before them.
        auto detailsWatch = f.repository->watchDetails(
            &context, id, [&](std::optional<TaxObligationDetails> value) { details << value; });
        auto allWatch =
            f.repository->watchDecisions(&context, [&](QList<TaxObligationDetails> value) { all << value; });
        auto upcomingWatch = f.repository->watchUpcomingDeadlines(
            &context, DateTime::local(2025, 6, 5), [&](QList<UpcomingTaxDeadline> value) { upcoming << value; });
        // Each watch delivers its current value first. Waiting for it here keeps that value apart
        // from the one the payment below triggers.
        QTRY_COMPARE(details.size(), 1);
        QTRY_COMPARE(all.size(), 1);
        QTRY_COMPARE(upcoming.size(), 1);
        QCOMPARE(upcoming.first().size(), 3);

        waitForTask(f.service->markPaid(f.period(id, 2025, 3).id, std::nullopt, std::nullopt, std::nullopt));
        QTRY_COMPARE(details.size(), 2);
        QTRY_COMPARE(all.size(), 2);
        QTRY_COMPARE(upcoming.size(), 2);
        // The paid period is March, the earliest of the three, so details list periods newest
        // first.
        QCOMPARE(details.last()->periods.last().status, QStringLiteral("paid"));
        QCOMPARE(upcoming.last().size(), 2);

        // A failed catch-up writes nothing and is heard by nobody.
        f.workspace.execute(QStringLiteral("CREATE TRIGGER fail_last BEFORE INSERT ON tax_periods BEGIN "
                                           "SELECT RAISE(ABORT, 'forced'); END"));
        QVERIFY_THROWS_EXCEPTION(Error, f.catchUp(DateTime::local(2025, 8, 1)));
        f.workspace.execute(QStringLiteral("DROP TRIGGER fail_last"));
        // Silence cannot be awaited with QTRY_COMPARE, which would pass at once on the old count.
        // The pause gives a stray emission time to arrive, including a late duplicate from the
        // payment above.
        QTest::qWait(200);
        QCOMPARE(details.size(), 2);
        QCOMPARE(all.size(), 2);
        QCOMPARE(upcoming.size(), 2);

        // Deleting the obligation's last decision and periods ends its details with none.
        waitForTask(f.service->markUnpaid(f.period(id, 2025, 3).id, f.clock->now()));
        QTRY_COMPARE(details.size(), 3);
        waitForTask(f.service->deleteDecision(f.details(id).decisions.first().id, 2025, id));
        QTRY_COMPARE(details.size(), 4);
        // A single watch reports the vanished obligation as an empty optional, while the watch
        // over all of them reports an empty list.
        QCOMPARE(details.last(), std::optional<TaxObligationDetails>());
        QTRY_COMPARE(all.size(), 4);
        QCOMPARE(all.last().size(), 0);
    }
};

KORVIK_TEST_GUILESS_MAIN(TaxRepositoryTest)
#include "tax_repository_test.moc"
