/*
 * Lets a separate process generate the periods of thirty obligations in a workspace file and kills
 * it with SIGKILL after a random delay. A complete run comes first, because its measured length
 * bounds those delays. After each kill the table must hold either no rows or the full number, and
 * the file must pass SQLite's integrity check. The table is emptied after each run, so the next
 * child has the whole work to do again.
 */
#include "workspace_fixture.h"

#include "core/database/company_row.h"
#include "features/taxes/application/tax_service.h"
#include "test_main.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>

#include <csignal>

using namespace korvik;
using namespace korvik::taxes;

namespace {

// 30 monthly obligations from January 2000, caught up to May 2025: 305 periods each.
constexpr int kObligations = 30;
// January 2000 to December 2024 is 25 * 12 = 300 months, and January to May 2025 adds 5; 30 * 305
// gives 9150 rows.
constexpr qint64 kAllPeriods = kObligations * 305;

TaxObligationInput obligation(int index)
{
    TaxObligationInput input;
    input.name = QStringLiteral("Obaveza %1").arg(index);
    input.validFrom = DateTime::local(2000, 1, 1);
    input.decision.year = 2000;
    input.decision.amountMinor = 100000 + index;
    input.decision.recipient = QStringLiteral("Poreska uprava");
    input.decision.account = QStringLiteral("840-4848-37");
    input.decision.paymentCode = QStringLiteral("253");
    input.decision.model = QStringLiteral("97");
    input.decision.purpose = QStringLiteral("Porez {period}");
    input.decision.references = {{2000, QStringLiteral("3120000001")}};
    input.decision.effectiveFrom = DateTime::local(2000, 1, 1);
    return input;
}

} // namespace

class TaxCatchUpKillTest : public QObject
{
    Q_OBJECT

private slots:
    void aKilledCatchUpLeavesAllOrNone()
    {
        testsupport::WorkspaceFixture f;
        database::ensureCompanyRow(*f.session);
        for (int i = 1; i <= kObligations; ++i)
            TaxService::createObligation(*f.session, obligation(i), DateTime::local(2025, 6, 1));

        // One run to its end gives its length; the kills then land anywhere up to a little past it.
        QElapsedTimer timer;
        {
            QProcess whole;
            timer.start();
            whole.start(QStringLiteral(KORVIK_TAX_CATCH_UP_CHILD), {f.path});
            QVERIFY(whole.waitForFinished(120000));
            QVERIFY(whole.readAll().contains("done"));
            QCOMPARE(f.count(QStringLiteral("tax_periods")), kAllPeriods);
            // With these rows left in place the first child would find nothing to insert, and the
            // count would be full wherever the kill landed.
            f.session->execute(QStringLiteral("DELETE FROM tax_periods"));
        }
        // The time includes the child's start and exit, so it is longer than the catch-up alone. A
        // run of 1000 ms gives delays from 0 to 1250 ms below.
        const int runMs = int(timer.elapsed());

        int complete = 0;
        int empty = 0;
        for (int round = 0; round < 10; ++round) {
            QProcess child;
            child.start(QStringLiteral(KORVIK_TAX_CATCH_UP_CHILD), {f.path});
            QVERIFY(child.waitForStarted());
            // The child prints its first line after it has opened and migrated the file, so the
            // delay starts just before the catch-up and the kill cannot hit the migration.
            QVERIFY(child.waitForReadyRead(30000));
            QVERIFY(child.readLine().startsWith("start"));
            QTest::qSleep(int(QRandomGenerator::global()->bounded(runMs + runMs / 4 + 1)));
            ::kill(pid_t(child.processId()), SIGKILL);
            QVERIFY(child.waitForFinished(30000));

            const qint64 periods = f.count(QStringLiteral("tax_periods"));
            QVERIFY2(periods == 0 || periods == kAllPeriods, qPrintable(QString::number(periods)));
            const QList<database::SqlRow> check = f.session->rawSelect(QStringLiteral("PRAGMA integrity_check"));
            QCOMPARE(check.first().values().first(), database::SqlValue(QStringLiteral("ok")));
            (periods == 0 ? empty : complete) += 1;
            f.session->execute(QStringLiteral("DELETE FROM tax_periods"));
        }
        // The two counts are only printed, since the split between them depends on the random
        // delays.
        qInfo("rounds killed before the commit: %d, after it: %d", empty, complete);
    }
};

KORVIK_TEST_GUILESS_MAIN(TaxCatchUpKillTest)
#include "tax_catch_up_kill_test.moc"
