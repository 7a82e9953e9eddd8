/*
 * Runs AppDatabase, and the Connection, WorkspaceMigrator and ReadOnlyWorkspace classes beneath
 * it, against real SQLite files in a temporary folder. Work is handed over as a callable that
 * takes a Session, and its result or exception comes back through a future, which await() unwraps;
 * values for watches arrive separately, so tests call settle() before they look at them. Many
 * tests compare the file's bytes before and after, since a refused or unchanged workspace must not
 * be touched. Others pin the Serbian text a failure turns into for the user.
 */
#include "core/database/app_database.h"
#include "core/database/company_row.h"
#include "core/database/connection.h"
#include "core/database/database_errors.h"
#include "core/database/read_only_workspace.h"
#include "core/database/schema/schema_makers.h"
#include "core/errors/user_text.h"
#include "workspace_fixture.h"

#include "task_wait.h"
#include "test_main.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

using namespace korvik;
using namespace korvik::database;
using namespace korvik::testsupport;

namespace {

// The way UI code gets its results: co_await on the future.
template <typename T> T await(QFuture<T> future)
{
    // If the request failed, its exception is thrown here, in the test itself; the tests that
    // expect an error type from await() depend on that.
    return waitForFuture(std::move(future));
}

// Runs an empty request and then delivers the queued watch values: every value caused by
// an earlier request has been posted before this request's result.
void settle(AppDatabase &db)
{
    auto nothing = [](Session &) {};
    await(db.run(nothing));
    // Waiting for the request is not enough on its own: watch values come through this thread's
    // event queue and reach their callbacks here.
    QCoreApplication::processEvents();
}

// Gives empty bytes for a path that cannot be opened. openFlagsChooseCreationAndLinks() uses that
// when it has no link target.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // A failed QVERIFY returns from this helper only. The test is marked as failed, but its own
    // code runs on.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The name goes into the SQL as it stands, between double quotes, so it must not contain one
// itself. A view's name works as well as a table's.
qint64 countRows(Session &s, const QString &table)
{
    return s.rawSelect(QStringLiteral("SELECT count(*) AS n FROM \"") + table + QStringLiteral("\""))
        .first()
        .requireInteger(QStringLiteral("n"));
}

// A failing write on an open workspace, set up by the row's function.
using FailingWrite = std::function<void(const QString &path)>;

// Stands for a screen's own text, which userFacingText() falls back to when the error has nothing
// better to tell the user.
const QString kFallback = QStringLiteral("Čuvanje nije uspelo. Pokušajte ponovo.");

// Leaves a workspace file at the current schema version. The connection is local, so the file is
// closed again when the function returns.
void openWorkspace(const QString &path)
{
    auto c = Connection::open(path, Connection::Mode::ReadWriteCreate);
    WorkspaceMigrator().open(*c);
}

// Writes directly on the given connection, without AppDatabase, so a test can first set up the
// handle that is going to fail.
void insertClient(Connection &c, const QString &name)
{
    Session(c).insert(QStringLiteral("clients"), {cv("name", SqlValue{name})});
}

} // namespace

// Lets these types be used as columns of test data, which Qt stores by metatype.
Q_DECLARE_METATYPE(FailingWrite)
Q_DECLARE_METATYPE(korvik::database::Connection::Mode)
Q_DECLARE_METATYPE(korvik::database::Connection::Links)

class AppDatabaseTest : public QObject
{
    Q_OBJECT

private:
    // Shared by all tests of the class and deleted with its content when the test object is
    // destroyed.
    QTemporaryDir m_dir;
    int m_file = 0;
    // A new name on each call, so tests never share a file. The file itself is not created, and
    // nextPath() called twice gives two different paths.
    QString nextPath() { return m_dir.filePath(QStringLiteral("w%1.sqlite").arg(++m_file)); }

private slots:
    // The binding table can exist before the schema does, in a file whose version is still 0.
    // Opening such a file must add the rest of the schema around the table and its row.
    void freshWorkspaceLeavesTheBindingAlone()
    {
        const QString path = nextPath();
        {
            // The inner block closes this connection before AppDatabase opens the same file.
            auto c = Connection::open(path, Connection::Mode::ReadWriteCreate);
            c->execute(QStringLiteral("CREATE TABLE account_workspace_binding (singleton INTEGER PRIMARY KEY CHECK "
                                      "(singleton = 1), workspace_id TEXT NOT NULL, authority TEXT NOT NULL, user_id "
                                      "TEXT NOT NULL)"));
            c->execute(QStringLiteral("INSERT INTO account_workspace_binding VALUES (1, 'u', 'a', 'u')"));
        }
        auto db = AppDatabase::atPath(path);
        auto read = [](Session &s) {
            return QList<qint64>{
                s.connection().userVersion(),
                s.rawSelect(QStringLiteral("PRAGMA foreign_keys"))
                    .first()
                    .requireInteger(QStringLiteral("foreign_keys")),
                countRows(s, QStringLiteral("account_workspace_binding")),
                s.rawSelect(QStringLiteral("SELECT rowid FROM sqlite_master WHERE name = 'account_workspace_binding'"))
                    .first()
                    .requireInteger(QStringLiteral("rowid")),
            };
        };
        // In order: schema version 37, foreign keys switched on, the one binding row still there,
        // and rowid 1 in sqlite_master. The last shows that the table is still the first entry
        // ever created, not dropped and made anew.
        QCOMPARE(await(db->run(read)), (QList<qint64>{37, 1, 1, 1}));
        // Compares addresses: repeated calls must return the same object.
        QCOMPARE(&db->kpoEntries(), &db->kpoEntries());
        QCOMPARE(db->allSchemaEntities().size(), 17);
        QCOMPARE(db->kpoEntries().entityName(), QStringLiteral("kpo_entries"));
    }

    // An open at the current version must only read; even rewriting the same content would risk
    // changing the header's counters and fail the comparison.
    void reopeningAFileAtTheCurrentVersionKeepsIt()
    {
        const QString path = nextPath();
        {
            auto db = AppDatabase::atPath(path);
            auto write = [](Session &s) { s.insert(QStringLiteral("clients"), {cv("name", txt("Ostaje"))}); };
            await(db->run(write));
        }
        // Taken after the first AppDatabase is gone, so its last write is already in the file.
        const QByteArray before = readAll(path);
        auto db = AppDatabase::atPath(path);
        auto read = [](Session &s) { return countRows(s, QStringLiteral("clients")); };
        QCOMPARE(await(db->run(read)), 1);
        // Closes the database first, so that anything written on closing would show in the
        // comparison too.
        db.reset();
        // Neither creation nor an upgrade ran: the file is exactly as it was.
        QCOMPARE(readAll(path), before);
    }

    // Empty content is a signal, not an empty file: the test then builds a real database with a
    // newer schema version itself.
    void refusedFilesStayByteForByte_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        // 4500 bytes, longer than a database header, so the refusal has to come from the content
        // and not from the length.
        QTest::newRow("text file")
            << QByteArray("Ovo nije baza.\n").repeated(300)
            << "Datoteka radnog prostora nije ispravna SQLite baza ili je oštećena. Datoteka nije menjana.";
        // The first 16 bytes are what a SQLite file starts with, including the zero byte, which
        // has to be appended apart because the text constructor stops at it. The other 4080 fill a
        // page of 4096 with bytes that make no valid header.
        QByteArray header("SQLite format 3");
        header.append('\0');
        header.append(QByteArray(4080, '\x5a'));
        QTest::newRow("damaged header")
            << header << "Datoteka radnog prostora nije ispravna SQLite baza ili je oštećena. Datoteka nije menjana.";
        // SQLite reads a 1-byte file as an empty database and would create a new one over it.
        for (const int size : {1, 16, 99}) {
            // 100 bytes are the full size of a SQLite header, so each length used is too short for
            // one, even the 99 that begin correctly.
            QByteArray start("SQLite format 3");
            start.append('\0');
            start.append(QByteArray(84, '\x01'));
            QTest::newRow(qPrintable(QStringLiteral("%1 bytes").arg(size)))
                << start.left(size)
                << "Datoteka radnog prostora nije ispravna SQLite baza ili je oštećena. Datoteka nije menjana.";
        }
        QTest::newRow("newer program")
            << QByteArray()
            << "Radni prostor je sačuvala novija verzija programa Trevalo - Korvik (verzija šeme 40). "
               "Ažurirajte program; podaci nisu menjani.";
    }

    void refusedFilesStayByteForByte()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        const QString path = nextPath();
        // This connection ends with the block, before the bytes are read for the later comparison.
        if (content.isEmpty()) {
            auto c = Connection::open(path, Connection::Mode::ReadWriteCreate);
            c->execute(QStringLiteral("CREATE TABLE later_table (x)"));
            c->setUserVersion(40);
        } else {
            writeAll(path, content);
        }
        const QByteArray before = readAll(path);
        auto db = AppDatabase::atPath(path);
        // Asks twice, because the refusal has to hold: a second request must neither get through
        // nor fail with another text.
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                auto read = [](Session &s) { return s.connection().userVersion(); };
                await(db->run(read));
                QFAIL("the file was opened");
            } catch (const Error &e) {
                QCOMPARE(e.message(), message);
            }
        }
        // The file is compared only after closing, and a journal left beside it would show that a
        // write had been started.
        db.reset();
        QCOMPARE(readAll(path), before);
        QVERIFY(!QFile::exists(path + QStringLiteral("-journal")));
    }

    // SQLite opens a file it cannot write read-only without a word; the opening says so at
    // once instead of the first save failing.
    void readOnlyFileIsRefusedWhenItOpens()
    {
        const QString path = nextPath();
        {
            auto c = Connection::open(path, Connection::Mode::ReadWriteCreate);
            // The schema version stays 0, so opening this file as a workspace would have to write
            // the schema.
            c->execute(QStringLiteral("CREATE TABLE account_workspace_binding (x)"));
            QVERIFY(c->isWritable());
        }
        const QByteArray before = readAll(path);
        // Root writes through file modes, so the read-only handle stands in for a locked file.
        auto c = Connection::open(path, Connection::Mode::ReadOnly);
        QVERIFY(!c->isWritable());
        try {
            // The type matters as much as the text: a FileSystemError from the opening itself, not
            // an SqliteError from the first statement that tries to write.
            WorkspaceMigrator().open(*c);
            QFAIL("a read-only workspace was opened for writing");
        } catch (const FileSystemError &e) {
            QCOMPARE(e.message(),
                     QStringLiteral("U datoteku radnog prostora nije moguće upisivati. Proverite prava pristupa."));
        }
        c.reset();
        QCOMPARE(readAll(path), before);
    }

    // A write that fails because of the file or the disk reaches the user-text boundary as
    // a Serbian text; a statement SQLite refuses stays technical and gives the screen's own.
    void writeFailuresReachTheUserInSerbian_data()
    {
        QTest::addColumn<FailingWrite>("write");
        QTest::addColumn<QString>("shown");
        QTest::newRow("disk full") << FailingWrite([](const QString &path) {
            auto c = Connection::open(path, Connection::Mode::ReadWrite);
            // No page beyond those the file has: the next one is a full disk to SQLite.
            const qint64 pages =
                c->query(QStringLiteral("PRAGMA page_count")).first().requireInteger(QStringLiteral("page_count"));
            // The limit belongs to this connection and is not stored in the file, so the insert
            // must go through the same one. 100000 characters need about 25 pages of 4096 bytes,
            // more than the pages already there can take.
            c->execute(QStringLiteral("PRAGMA max_page_count = %1").arg(pages));
            insertClient(*c, QString(100'000, QLatin1Char('x')));
        }) << "Na disku nema dovoljno mesta za radni prostor.";
        // A folder where the rollback journal goes: SQLite cannot write the journal.
        QTest::newRow("journal cannot be written") << FailingWrite([](const QString &path) {
            QVERIFY(QDir().mkdir(path + QStringLiteral("-journal")));
            auto c = Connection::open(path, Connection::Mode::ReadWrite);
            insertClient(*c, QStringLiteral("Klijent"));
        }) << "Datoteku radnog prostora nije moguće pročitati ili upisati. Proverite disk.";
        QTest::newRow("read-only handle") << FailingWrite([](const QString &path) {
            auto c = Connection::open(path, Connection::Mode::ReadOnly);
            insertClient(*c, QStringLiteral("Klijent"));
        }) << "U datoteku radnog prostora nije moguće upisivati. Proverite prava pristupa.";
        // The first connection still has its transaction open when the second tries to write. It
        // is never committed, so its row is gone once the connection closes.
        QTest::newRow("another program holds the lock") << FailingWrite([](const QString &path) {
            auto other = Connection::open(path, Connection::Mode::ReadWrite);
            other->beginTransaction();
            // The write makes sure that the lock is really held: a plain BEGIN in SQLite takes
            // none until a statement needs it.
            other->execute(QStringLiteral("INSERT INTO companies DEFAULT VALUES"));
            auto c = Connection::open(path, Connection::Mode::ReadWrite);
            // Keeps the wait for the lock short, since it will not be released while this function
            // runs.
            c->setBusyTimeout(1);
            insertClient(*c, QStringLiteral("Klijent"));
        }) << "Radni prostor trenutno koristi drugi program. Pokušajte ponovo.";
        QTest::newRow("statement refused by a check") << FailingWrite([](const QString &path) {
            auto c = Connection::open(path, Connection::Mode::ReadWrite);
            // Creates the company that company_id 1 refers to, so what remains to be refused is
            // is_default = 2 and not a missing parent row.
            c->execute(QStringLiteral("INSERT INTO companies DEFAULT VALUES"));
            c->execute(QStringLiteral("INSERT INTO bank_accounts (company_id, label, account_number, is_default) "
                                      "VALUES (1, 'a', 'b', 2)"));
        }) << kFallback;
    }

    // The row's function opens its own handle on a ready workspace and must throw. Afterwards the
    // file is opened afresh to show that no client row was left behind.
    void writeFailuresReachTheUserInSerbian()
    {
        QFETCH(FailingWrite, write);
        QFETCH(QString, shown);
        const QString path = nextPath();
        openWorkspace(path);
        try {
            write(path);
            QFAIL("the write succeeded");
        } catch (const SqliteError &e) {
            QCOMPARE(userFacingText(e, kFallback), shown);
            // The technical kind stays SqliteError although the user sees a Serbian text, so the
            // two can be handled apart.
            QCOMPARE(e.kind(), QStringLiteral("SqliteError"));
        }
        // Removes the folder that one row put in the journal's place, before the file is opened
        // again. For the other rows there is nothing to remove, and rmdir just returns false.
        QDir().rmdir(path + QStringLiteral("-journal"));
        auto c = Connection::open(path, Connection::Mode::ReadOnly);
        Session session(*c);
        QCOMPARE(countRows(session, QStringLiteral("clients")), 0);
    }

    // The same failure, raised on the worker, arrives with the request's future.
    void writeFailureOfARequestReachesTheUserInSerbian()
    {
        auto db = AppDatabase::atPath(nextPath());
        auto fill = [](Session &s) {
            const qint64 pages =
                s.rawSelect(QStringLiteral("PRAGMA page_count")).first().requireInteger(QStringLiteral("page_count"));
            // The limit is set inside the same transaction as the insert, so both run on the
            // connection it applies to.
            s.execute(QStringLiteral("PRAGMA max_page_count = %1").arg(pages));
            s.insert(QStringLiteral("clients"), {cv("name", SqlValue{QString(100'000, QLatin1Char('x'))})});
        };
        // Held as an exception_ptr, without naming a type, because that is how a caller that does
        // not know the cause passes a failure to userFacingText().
        std::exception_ptr failure;
        try {
            await(db->transaction(fill));
        } catch (...) {
            failure = std::current_exception();
        }
        QCOMPARE(userFacingText(failure, kFallback), QStringLiteral("Na disku nema dovoljno mesta za radni prostor."));
        auto count = [](Session &s) { return countRows(s, QStringLiteral("clients")); };
        // The transaction was rolled back, and the database goes on serving requests after the
        // failure.
        QCOMPARE(await(db->run(count)), 0);
    }

    // Damage that appears after the opening (a failing disk, another program writing the
    // file) is met by a later statement and reaches the user as the damaged-file text. Here
    // an index is redefined over another column than the one its entries hold.
    void damageMetByARequestReachesTheUserInSerbian()
    {
        const QString path = nextPath();
        openWorkspace(path);
        // A second connection plays the other program: it changes the file while AppDatabase has
        // it open.
        auto other = Connection::open(path, Connection::Mode::ReadWrite);
        other->execute(QStringLiteral("INSERT INTO companies DEFAULT VALUES"));
        other->execute(QStringLiteral("INSERT INTO bank_accounts (company_id, label, account_number, is_default) "
                                      "VALUES (1, 'Glavni', '160-1-11', 1)"));
        auto db = AppDatabase::atPath(path);
        auto count = [](Session &s) { return countRows(s, QStringLiteral("bank_accounts")); };
        // This first request opens the workspace and reads the schema while it is still intact, so
        // the damage comes after every check made on opening.
        QCOMPARE(await(db->run(count)), 1);

        const qint64 schemaVersion = other->query(QStringLiteral("PRAGMA schema_version"))
                                         .first()
                                         .requireInteger(QStringLiteral("schema_version"));
        // SQLite refuses an UPDATE of sqlite_master unless this is on.
        other->execute(QStringLiteral("PRAGMA writable_schema = ON"));
        // Only the definition changes, the index content does not: an entry still holds company_id
        // 1, while SQLite now expects the label 'Glavni' there.
        other->execute(QStringLiteral("UPDATE sqlite_master SET sql = 'CREATE INDEX bank_accounts_company_id_idx ON "
                                      "bank_accounts (label)' WHERE name = 'bank_accounts_company_id_idx'"));
        other->execute(QStringLiteral("PRAGMA writable_schema = OFF"));
        // A new schema cookie makes the workspace's connection read the changed schema.
        other->execute(QStringLiteral("PRAGMA schema_version = %1").arg(schemaVersion + 1));
        other.reset();

        // Deleting the row brings SQLite to its index entry, which no longer matches the
        // definition, and it reports the database as corrupt.
        auto remove = [](Session &s) { s.execute(QStringLiteral("DELETE FROM bank_accounts")); };
        std::exception_ptr failure;
        try {
            await(db->transaction(remove));
        } catch (...) {
            failure = std::current_exception();
        }
        QCOMPARE(userFacingText(failure, kFallback),
                 QStringLiteral("Datoteka radnog prostora je oštećena. Vratite radni prostor iz rezervne kopije."));
    }

    void pathFailureSurfacesAtEveryRequest()
    {
        auto preparer = []() -> QCoro::Task<QString> {
            throw StateError(QStringLiteral("Radni prostor pripada drugom nalogu."));
            // Never reached, but co_return makes the lambda a coroutine. The exception is then
            // kept in the returned task and met when the task is awaited, instead of leaving the
            // call itself.
            co_return QString();
        };
        AppDatabase db(preparer);
        auto read = [](Session &) { return 1; };
        // The second request must fail in the same way: a failure to find the path is not reported
        // once and then forgotten.
        for (int i = 0; i < 2; ++i)
            QVERIFY_THROWS_EXCEPTION(StateError, await(db.run(read)));
    }

    void unreachableFileGivesASerbianError()
    {
        // SQLite can create a missing file but not the folders above it, so the open fails
        // although creating is allowed.
        auto db = AppDatabase::atPath(m_dir.filePath(QStringLiteral("missing/folder/korvik_app.sqlite")));
        auto read = [](Session &) { return 1; };
        try {
            await(db->run(read));
            QFAIL("a file in a missing folder was opened");
        } catch (const FileSystemError &e) {
            QCOMPARE(e.message(), QStringLiteral("Datoteku baze podataka nije moguće otvoriti."));
        }
    }

    // The two sides take the account in different orders: forAccount() gets the authority "abc"
    // first and then the user, while the preparer gets the user first. Both are plain strings, so
    // a swap would compile, and only this test would show it.
    void forAccountHandsItsArgumentsToThePreparer()
    {
        const QString path = nextPath();
        QStringList seen;
        auto prepare = [&seen, path](QString userId, QString authority,
                                     std::optional<QString> given) -> QCoro::Task<QString> {
            // Records a missing third argument as "-", so that nullopt can be told from an empty
            // string.
            seen << userId << authority << given.value_or(QStringLiteral("-"));
            co_return path;
        };
        auto db = AppDatabase::forAccount(QStringLiteral("abc"), QStringLiteral("user-1"), std::nullopt, prepare);
        auto read = [](Session &s) { return s.connection().path(); };
        // The path returned by the preparer is the file that really gets opened.
        QCOMPARE(await(db->run(read)), path);
        QCOMPARE(seen, (QStringList{QStringLiteral("user-1"), QStringLiteral("abc"), QStringLiteral("-")}));
    }

    // Covers a transaction inside another. The inner one fails on its second insert, the outer one
    // does not catch it, and both A and B must be gone afterwards.
    void transactionsCommitOrRollBackWhole()
    {
        auto db = AppDatabase::atPath(nextPath());
        auto failing = [](Session &s) {
            s.insert(QStringLiteral("clients"), {cv("name", txt("A"))});
            auto inner = [](Session &t) {
                t.insert(QStringLiteral("clients"), {cv("name", txt("B"))});
                // A null name, which is refused with InvalidDataError after B has already been
                // inserted.
                t.insert(QStringLiteral("clients"), {cv("name", SqlValue{})});
            };
            s.transaction(inner);
        };
        QVERIFY_THROWS_EXCEPTION(InvalidDataError, await(db->transaction(failing)));
        auto count = [](Session &s) { return countRows(s, QStringLiteral("clients")); };
        QCOMPARE(await(db->run(count)), 0);

        auto ok = [](Session &s) { return s.insert(QStringLiteral("clients"), {cv("name", txt("A"))}); };
        // insert() returns the new row's id; 1 shows that the rolled-back rows left no trace in
        // the numbering either.
        QCOMPARE(await(db->transaction(ok)), 1);
        // A transaction without any statement must complete too, and change nothing.
        auto empty = [](Session &) {};
        await(db->transaction(empty));
        QCOMPARE(await(db->run(count)), 1);
    }

    void requestsRunInOrder()
    {
        auto db = AppDatabase::atPath(nextPath());
        QList<QFuture<qint64>> futures;
        for (int i = 0; i < 20; ++i) {
            // i is captured by value, because the request may run after the loop has moved on.
            auto insert = [i](Session &s) {
                return s.insert(QStringLiteral("catalog_items"),
                                {cv("kind", txt("service")), cv("name", SqlValue{QString::number(i)})});
            };
            futures.append(db->run(insert));
        }
        // All twenty were queued before the first wait, and the ids were given out in the order
        // the inserts ran, so id i + 1 for request i shows that none overtook another.
        for (int i = 0; i < 20; ++i)
            QCOMPARE(await(futures.at(i)), i + 1);
    }

    void watchFollowsCommittedWrites()
    {
        auto db = AppDatabase::atPath(nextPath());
        QList<qint64> seen;
        auto query = [](Session &s) { return countRows(s, QStringLiteral("clients")); };
        WatchSubscription sub = db->watch(this, query, [&seen](qint64 n) { seen.append(n); });
        settle(*db);
        QCOMPARE(seen, QList<qint64>{0}); // the first value at subscription

        auto add = [](Session &s) { s.insert(QStringLiteral("clients"), {cv("name", txt("A"))}); };
        await(db->run(add));
        // Nothing is delivered between the two writes, yet 1 and 2 must both arrive: each
        // committed request gives its own value, not just the latest state.
        await(db->run(add));
        settle(*db);
        QCOMPARE(seen, (QList<qint64>{0, 1, 2}));

        auto other = [](Session &s) {
            s.insert(QStringLiteral("catalog_items"), {cv("kind", txt("x")), cv("name", txt("y"))});
        };
        await(db->run(other));
        // Touches the watched table's name but matches no row, as there is no client 99, so no new
        // value may follow.
        auto noChange = [](Session &s) {
            s.update(QStringLiteral("clients"), {cv("city", txt("X"))}, Filter::eq(QStringLiteral("id"), num(99)));
        };
        await(db->run(noChange));
        settle(*db);
        QCOMPARE(seen, (QList<qint64>{0, 1, 2})); // untouched table, or nothing changed

        // The row exists for a moment inside the transaction. Since the throw undoes it, the watch
        // must not report a 2 followed by something else, or a repeated value.
        auto rolledBack = [](Session &s) {
            s.insert(QStringLiteral("clients"), {cv("name", txt("B"))});
            throw StateError(QStringLiteral("odustajem"));
        };
        QVERIFY_THROWS_EXCEPTION(StateError, await(db->transaction(rolledBack)));
        settle(*db);
        QCOMPARE(seen, (QList<qint64>{0, 1, 2}));

        // SQLite can empty a whole table for a DELETE without WHERE and not report the single rows
        // to an update hook, so the watch must notice this write in another way too.
        auto wipe = [](Session &s) { s.execute(QStringLiteral("DELETE FROM clients")); };
        await(db->run(wipe));
        settle(*db);
        QCOMPARE(seen, (QList<qint64>{0, 1, 2, 0}));

        // After cancel() the write itself still goes through; only its value is no longer
        // delivered.
        sub.cancel();
        await(db->run(add));
        settle(*db);
        QCOMPARE(seen, (QList<qint64>{0, 1, 2, 0}));
    }

    void watchSeesTablesOfJoinsAndViewsAndOneValuePerTransaction()
    {
        auto db = AppDatabase::atPath(nextPath());
        auto setup = [](Session &s) {
            s.execute(QStringLiteral("CREATE VIEW client_names AS SELECT name FROM clients"));
            s.insert(QStringLiteral("companies"), {});
        };
        await(db->run(setup));
        QList<qint64> seen;
        // The query names the view, while the writes go to clients. The watch has to find the
        // table behind the view to react at all.
        auto query = [](Session &s) { return countRows(s, QStringLiteral("client_names")); };
        WatchSubscription sub = db->watch(this, query, [&seen](qint64 n) { seen.append(n); });
        auto many = [](Session &s) {
            for (int i = 0; i < 3; ++i)
                s.insert(QStringLiteral("clients"), {cv("name", txt("A"))});
        };
        // Requested right after the watch, with no settling in between, yet 0 arrives first: the
        // first reading was queued ahead. The three inserts then give the single value 3, with no
        // 1 or 2.
        await(db->transaction(many));
        settle(*db);
        QCOMPARE(seen, (QList<qint64>{0, 3}));
    }

    void watchFailuresArriveAsErrors()
    {
        auto db = AppDatabase::atPath(nextPath());
        int errors = 0;
        // companies is empty in a new workspace, so asking for its single row fails. The failure
        // must reach the error callback and not the one for values.
        auto query = [](Session &s) { return s.selectSingle(SelectQuery::from(QStringLiteral("companies"))); };
        WatchSubscription sub = db->watch(
            this, query, [](const SqlRow &) {}, [&errors](std::exception_ptr) { ++errors; });
        settle(*db);
        QCOMPARE(errors, 1);
    }

    void tableWatchesNotifyAfterCommits()
    {
        auto db = AppDatabase::atPath(nextPath());
        int changes = 0;
        // Unlike watch(), this gives no first call at subscription: the count stays 0 until a
        // listed table changes, and one change to either of them is enough.
        WatchSubscription sub =
            db->watchTables(this, {QStringLiteral("payments"), QStringLiteral("clients")}, [&changes] { ++changes; });
        auto pay = [](Session &s) {
            s.insert(QStringLiteral("payments"), {cv("invoice_id", num(1)), cv("amount_minor", num(5))});
        };
        await(db->run(pay));
        auto other = [](Session &s) { s.insert(QStringLiteral("companies"), {}); };
        await(db->run(other));
        settle(*db);
        // Only the payment counts; companies is not in the list.
        QCOMPARE(changes, 1);
        // An unknown table is refused in the call itself, not through a later callback, so a
        // misspelt name cannot become a watch that never fires.
        QVERIFY_THROWS_EXCEPTION(ArgumentError, db->watchTables(this, {QStringLiteral("nope")}, [] {}));
    }

    void closedDatabaseServesNothing()
    {
        auto db = AppDatabase::atPath(nextPath());
        auto read = [](Session &) { return 1; };
        // Shows that the database was open and serving, so the error after close() comes from
        // closing it.
        QCOMPARE(await(db->run(read)), 1);
        db->close();
        QVERIFY(db->isClosed());
        QVERIFY_THROWS_EXCEPTION(StateError, await(db->run(read)));
    }

    void temporaryFolderIsSetOncePerProcess()
    {
        for (int i = 0; i < 2; ++i) {
            auto db = AppDatabase::atPath(nextPath());
            auto read = [](Session &) { return 1; };
            await(db->run(read));
        }
        // The count is for the whole process and includes the databases of the other tests here,
        // so it must be 1 whatever ran before.
        QCOMPARE(sqliteTemporaryDirectorySetCount(), 1);
        // A false result says that the folder was already set and this call changed nothing.
        QVERIFY(!configureSqliteTemporaryDirectory());
    }

    void oldTurnoverBookIndexIsMended_data()
    {
        QTest::addColumn<bool>("colliding");
        QTest::newRow("clean") << false;
        QTest::newRow("colliding rows") << true;
    }

    void oldTurnoverBookIndexIsMended()
    {
        QFETCH(bool, colliding);
        const QString path = nextPath();
        // The old index takes the year in UTC. Midnight in Belgrade is 23:00 or 22:00 UTC on the
        // day before, so an entry of 1 January falls into the previous year. The mended index adds
        // 43200 seconds, 12 hours, which moves it to 11:00 or 10:00 on the right date.
        const QString oldIndex = QStringLiteral(
            "CREATE UNIQUE INDEX IF NOT EXISTS kpo_entries_year_number_unique ON kpo_entries (CAST(strftime('%Y', "
            "entry_date, 'unixepoch') AS INTEGER), entry_number)");
        {
            auto c = Connection::open(path, Connection::Mode::ReadWriteCreate);
            WorkspaceMigrator().open(*c);
            c->execute(QStringLiteral("DROP INDEX kpo_entries_year_number_unique"));
            c->execute(oldIndex);
            // Both dated in 2024 by the local calendar; under the UTC year they differ.
            const QString insert =
                QStringLiteral("INSERT INTO kpo_entries (invoice_id, entry_number, entry_date, "
                               "document_number, description, amount_minor) VALUES (?, 1, ?, 'd', 'd', 1)");
            // The old index sees year 2023 here and 2024 for the second row, so both may have
            // number 1. By the mended index both are in 2024, and the same pair of year and number
            // occurs twice.
            c->execute(insert, {num(1), num(1704063600)}); // 2024-01-01 00:00 Belgrade = 2023-12-31 23:00 UTC
            if (colliding)
                c->execute(insert, {num(2), num(1719784800)}); // 2024-07-01 00:00 Belgrade
        }
        // Declared before db, because the callback given to db refers to it and must not outlive
        // it.
        QStringList events;
        auto db = AppDatabase::atPath(path, [&events](QString name, QString) { events.append(name); });
        auto read = [](Session &s) {
            return s
                .rawSelect(
                    QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'kpo_entries_year_number_unique'"))
                .first()
                .requireText(QStringLiteral("sql"));
        };
        // The index is mended as part of opening the file, which this first request brings about.
        const QString sql = await(db->run(read));
        settle(*db);
        // With colliding rows the new unique index cannot be built, so the old one must stay in
        // force. The workspace still opens, and the event is the only sign.
        if (colliding) {
            QVERIFY(!sql.contains(QStringLiteral("43200")));
            QCOMPARE(events, QStringList{QStringLiteral("database.kpo_index_not_mended")});
        } else {
            QVERIFY(sql.contains(QStringLiteral("entry_date + 43200")));
            QVERIFY(events.isEmpty());
        }
    }

    void companyRowIsCreatedOnce()
    {
        auto db = AppDatabase::atPath(nextPath());
        auto ensure = [](Session &s) { return ensureCompanyRow(s).requireInteger(QStringLiteral("id")); };
        // Both requests are queued before either result is awaited, as when two screens ask at
        // once. The second must find the first one's row and return the same id.
        QFuture<qint64> first = db->run(ensure);
        QFuture<qint64> second = db->run(ensure);
        QCOMPARE(await(first), 1);
        QCOMPARE(await(second), 1);
        auto count = [](Session &s) { return countRows(s, QStringLiteral("companies")); };
        QCOMPARE(await(db->run(count)), 1);
    }

    // Rows without a link use a path where no file exists, which separates the modes that may
    // create one from those that may not.
    void openFlagsChooseCreationAndLinks_data()
    {
        QTest::addColumn<Connection::Mode>("mode");
        QTest::addColumn<Connection::Links>("links");
        QTest::addColumn<bool>("atLink"); // the path is a link to a database; else a missing file
        QTest::addColumn<bool>("opens");
        QTest::newRow("read-only never creates")
            << Connection::Mode::ReadOnly << Connection::Links::Follow << false << false;
        QTest::newRow("read-write never creates")
            << Connection::Mode::ReadWrite << Connection::Links::Follow << false << false;
        QTest::newRow("create makes the file")
            << Connection::Mode::ReadWriteCreate << Connection::Links::Follow << false << true;
        QTest::newRow("a link is followed") << Connection::Mode::ReadWrite << Connection::Links::Follow << true << true;
        QTest::newRow("a refused link") << Connection::Mode::ReadOnly << Connection::Links::Refuse << true << false;
        // Creation must not weaken the refusal: with a link at the path, the open fails instead of
        // following it or making a new file.
        QTest::newRow("a refused link, creating")
            << Connection::Mode::ReadWriteCreate << Connection::Links::Refuse << true << false;
    }

    void openFlagsChooseCreationAndLinks()
    {
        QFETCH(Connection::Mode, mode);
        QFETCH(Connection::Links, links);
        QFETCH(bool, atLink);
        QFETCH(bool, opens);
        const QString path = nextPath();
        QString target;
        if (atLink) {
            target = nextPath();
            // The connection is a temporary, so the target is written and closed by the end of
            // this statement.
            Connection::open(target, Connection::Mode::ReadWriteCreate)->execute(QStringLiteral("CREATE TABLE t (x)"));
            QVERIFY(QFile::link(target, path));
        }
        const QByteArray before = readAll(target);
        try {
            auto connection = Connection::open(path, mode, links);
            // SQLite may put off reading the file until the first statement, so opening alone
            // would not prove that the file can be used.
            connection->query(QStringLiteral("SELECT count(*) FROM sqlite_master"));
            QVERIFY(opens);
        } catch (const FileSystemError &error) {
            QVERIFY2(!opens, qPrintable(error.message()));
            QCOMPARE(error.message(), QStringLiteral("Datoteku baze podataka nije moguće otvoriti."));
            // A refused open leaves the path as it was: the link still there, or still no file.
            QCOMPARE(QFileInfo::exists(path), atLink);
        }
        if (atLink)
            QCOMPARE(readAll(target), before);
    }

    void readOnlyWorkspaceOpensOnlyTheCurrentVersion_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("error");
        QTest::newRow("not initialized") << 0 << "Workspace is not initialized";
        // One version behind the current 37. A read-only open cannot upgrade the file, so the user
        // is sent to the program that can.
        QTest::newRow("older") << 36 << "Open this workspace in Trevalo first";
        QTest::newRow("current") << 37 << "";
    }

    void readOnlyWorkspaceOpensOnlyTheCurrentVersion()
    {
        QFETCH(int, version);
        QFETCH(QString, error);
        const QString path = nextPath();
        {
            auto c = Connection::open(path, Connection::Mode::ReadWriteCreate);
            // Only the current version gets the real schema. For the others one table is enough,
            // as they must be refused by their version number.
            if (version == 37)
                WorkspaceMigrator().open(*c);
            else
                c->execute(QStringLiteral("CREATE TABLE account_workspace_binding (x)"));
            if (version != 37)
                c->setUserVersion(version);
        }
        const QByteArray before = readAll(path);
        try {
            auto workspace = ReadOnlyWorkspace::open(path);
            QVERIFY(error.isEmpty());
            QCOMPARE(countRows(workspace->session(), QStringLiteral("companies")), 0);
            // The read before it works and this write fails inside SQLite itself, so the
            // protection does not depend on callers behaving.
            QVERIFY_THROWS_EXCEPTION(SqliteError, workspace->session().insert(QStringLiteral("companies"), {}));
        } catch (const StateError &e) {
            // If the current version were refused, this would compare against its empty text and
            // fail.
            QCOMPARE(e.message(), error);
        }
        // Holds for all rows: neither a refusal nor the attempted insert may change the file.
        QCOMPARE(readAll(path), before);
    }
};

KORVIK_TEST_GUILESS_MAIN(AppDatabaseTest)
#include "app_database_test.moc"
