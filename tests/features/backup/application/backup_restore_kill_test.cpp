#include "account_workspace_fixture.h"
#include "task_wait.h"
#include "test_main.h"

#include "core/database/app_database.h"
#include "core/database/session.h"
#include "core/platform/clock.h"
#include "features/backup/application/backup_service.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

using namespace korvik;
using namespace korvik::backup;
using namespace korvik::database;
using korvik::testsupport::AccountWorkspaceFixture;
using korvik::testsupport::waitForFuture;
using korvik::testsupport::waitForTask;

namespace {

// 20,000 rows take 6 to 28 s a restore in the debug build on the shared machine, past the test
// function's time limit for 31 rounds; 2,000 keep every kill point and finish in time.
constexpr int kRows = 2000;
constexpr int kKills = 30;

// One company, client and invoice, and `kRows` history entries of the invoice from `firstId`.
void fill(AppDatabase &db, qint64 firstId, const QString &action)
{
    auto work = [firstId, action](Session &session) {
        session.execute(QStringLiteral("INSERT INTO companies(id, name, default_turnover_kind, annual_limit_behavior, "
                                       "rolling_limit_behavior) VALUES(1, 'Agencija', 'service', 'block', 'block')"));
        session.execute(QStringLiteral("INSERT INTO clients(id, name) VALUES(1, 'Kupac')"));
        session.execute(
            QStringLiteral("INSERT INTO invoices(id, company_id, client_id, status, issue_date, supply_date, "
                           "due_date, total_amount_minor) VALUES(1, 1, 1, 'sent', 0, 0, 0, 100)"));
        for (qint64 i = 0; i < kRows; ++i)
            session.execute(QStringLiteral("INSERT INTO invoice_audit_entries(id, invoice_id, action, old_values, "
                                           "new_values, changed_at) VALUES(?, 1, ?, '{}', '{}', 0)"),
                            {SqlValue(firstId + i), SqlValue(action)});
    };
    waitForFuture(db.transaction(std::move(work)));
}

void clear(AppDatabase &db)
{
    auto work = [](Session &session) {
        for (const char *table : {"invoice_audit_entries", "invoices", "clients", "companies"})
            session.execute(QStringLiteral("DELETE FROM ") + QLatin1String(table));
    };
    waitForFuture(db.transaction(std::move(work)));
}

QStringList finalCopies(const QString &root)
{
    QStringList out;
    const QString folder = root + QStringLiteral("/support/Trevalo");
    QDir base(folder);
    for (const QString &owner : base.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QDir copies(folder + QLatin1Char('/') + owner + QStringLiteral("/pre-restore-backups"));
        for (const QString &name : copies.entryList({QStringLiteral("Trevalo_PRE-RESTORE_*.json")}, QDir::Files))
            out << copies.filePath(name);
    }
    return out;
}

} // namespace

class BackupRestoreKillTest : public QObject
{
    Q_OBJECT

private slots:
    // A child restoring 2,000 rows over 2,000 others is killed at random points, before,
    // during and after the safety copy and the transaction. Each time the file is intact,
    // holds exactly one of the two states, and every copy under a final name reads and holds
    // a state the workspace had.
    void killedRestoreLeavesOneWholeState()
    {
        AccountWorkspaceFixture fixture;
        QTemporaryDir scratch;
        auto db = fixture.database();
        auto clock = std::make_shared<platform::SystemClock>();
        auto now = [clock] { return clock->now(); };
        auto noCopies = [](const BackupDocument &) -> QString { return {}; };
        BackupService service(db, QStringLiteral("1.0.0+1"), now, noCopies);

        QHash<QByteArray, QString> files; // fingerprint -> backup file of that state
        QList<QByteArray> states;
        const QList<std::pair<qint64, QString>> variants{{1, QStringLiteral("A")}, {100001, QStringLiteral("B")}};
        for (const auto &[firstId, action] : variants) {
            clear(*db);
            fill(*db, firstId, action);
            const BackupDocument document = waitForTask(service.createDocument());
            const QString path = scratch.filePath(action + QStringLiteral(".json"));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(document.encodeUtf8());
            file.close();
            files.insert(document.compactDataJson(), path);
            states.append(document.compactDataJson());
        }
        // The workspace now holds state B.
        const QString copiesRoot = scratch.filePath(QStringLiteral("copies"));
        auto random = QRandomGenerator::global();
        qint64 fullRun = 0;
        QHash<QString, QByteArray> copyStates;
        int changed = 0;
        for (int round = 0; round <= kKills; ++round) {
            const QByteArray before = waitForTask(service.createDocument()).compactDataJson();
            QVERIFY(states.contains(before));
            const QByteArray target = before == states[0] ? states[1] : states[0];
            const qsizetype copiesBefore = finalCopies(copiesRoot).size();

            QProcess child;
            child.start(QStringLiteral(KORVIK_BACKUP_RESTORE_CHILD),
                        {fixture.mainPath(), files.value(target), copiesRoot});
            QVERIFY(child.waitForStarted());
            QVERIFY(child.waitForReadyRead(60000));
            QElapsedTimer timer;
            timer.start();
            if (round == 0) {
                // The first round runs to the end and sets the span the kills are spread over.
                QVERIFY(child.waitForFinished(120000));
                QCOMPARE(child.exitCode(), 0);
                fullRun = std::max<qint64>(timer.elapsed(), 1);
            } else {
                const int delay = static_cast<int>(random->bounded(fullRun + fullRun / 5));
                if (!child.waitForFinished(delay))
                    child.kill();
                child.waitForFinished(30000);
            }

            auto integrity = [](Session &session) {
                return session.rawSelect(QStringLiteral("PRAGMA integrity_check"))
                    .front()
                    .text(QStringLiteral("integrity_check"));
            };
            QCOMPARE(waitForFuture(db->run(integrity)), std::optional<QString>(QStringLiteral("ok")));
            const QByteArray after = waitForTask(service.createDocument()).compactDataJson();
            QVERIFY2(after == before || after == target, qPrintable(QStringLiteral("round %1").arg(round)));

            // Copies are never changed once under their final name, so each is read once.
            bool oldStateSaved = false;
            const QStringList copies = finalCopies(copiesRoot);
            for (const QString &path : copies) {
                if (copyStates.contains(path))
                    continue;
                QFile copy(path);
                QVERIFY(copy.open(QIODevice::ReadOnly));
                const QByteArray state = service.parseAndValidateBytes(copy.readAll()).document.compactDataJson();
                QVERIFY2(states.contains(state), qPrintable(path));
                copyStates.insert(path, state);
                oldStateSaved |= state == before;
            }
            if (after != before) {
                ++changed;
                // The rows changed only after a copy of the old state was under its final name.
                QCOMPARE(copies.size(), copiesBefore + 1);
                QVERIFY(oldStateSaved);
            }
        }
        qInfo("full restore %lld ms, rounds that changed the rows: %d of %d", fullRun, changed, kKills + 1);
        QVERIFY(changed >= 1);
    }
};

KORVIK_TEST_GUILESS_MAIN(BackupRestoreKillTest)
#include "backup_restore_kill_test.moc"
