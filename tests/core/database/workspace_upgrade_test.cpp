/*
 * Writes workspace files at old schema versions, opens them through the migrator and checks what
 * the upgrade leaves behind. The expected schema comes from a workspace created fresh by the same
 * migrator; the expected rows come from the sample rows, to which the effects of the steps are
 * applied again in plain C++ and then compared cell by cell. Other cases stop the upgrade midway,
 * alter the file beforehand or give it a version that is too old, and then look at the file
 * through a separate read-only connection. Such a look is possible because a failed opening closes
 * its own connection while the exception unwinds.
 */
#include "legacy_workspace.h"

#include "core/database/app_database.h"
#include "core/database/connection.h"
#include "core/database/database_errors.h"
#include "core/database/migrations/upgrade_operations.h"
#include "core/database/migrations/workspace_upgrade.h"
#include "core/database/rows/rows.h"
#include "core/database/schema/workspace_schema.h"
#include "core/database/session.h"
#include "core/database/workspace_migrator.h"

#include "task_wait.h"
#include "test_main.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QTemporaryDir>

using namespace korvik;
using namespace korvik::database;
using namespace korvik::database::testing;

namespace {

QString quote(const SqlValue &value)
{
    return sqlValueText(value);
}

// The session is built on the connection, so it is declared after it and destroyed before it. Keep
// that order when adding members.
struct Opened
{
    std::unique_ptr<Connection> connection;
    std::unique_ptr<Session> session;
    OpenReport report;
};

// ReadWriteCreate makes the file when it is missing, which the tests that start from a fresh
// workspace rely on.
std::unique_ptr<Connection> connect(const QString &path)
{
    auto connection = Connection::open(path, Connection::Mode::ReadWriteCreate);
    // Hundreds of throw-away files: durability is not what these tests are about.
    connection->execute(QStringLiteral("PRAGMA synchronous = OFF"));
    return connection;
}

// The migrator works on the bare connection, and the session is made only once it has succeeded.
// If it throws, the local Opened is destroyed and the file is closed before the caller sees the
// exception.
Opened openWith(const QString &path, const WorkspaceMigrator &migrator)
{
    Opened opened;
    opened.connection = connect(path);
    opened.report = migrator.open(*opened.connection);
    opened.session = std::make_unique<Session>(*opened.connection);
    return opened;
}

// Upgrades an old file with the full list of steps; on a path without a file it gives a new
// workspace at the current schema.
Opened openUpgraded(const QString &path)
{
    return openWith(path, WorkspaceMigrator(migrations::workspaceUpgradeSteps()));
}

QStringList freshSchema()
{
    // Built once per process and reused by each data row. Only strings leave the lambda, so the
    // database can be closed and its directory removed right away; dir is declared first in order
    // to go last.
    static const QStringList snapshot = [] {
        QTemporaryDir dir;
        Opened fresh = openUpgraded(dir.filePath(QStringLiteral("fresh.sqlite")));
        return schemaSnapshot(*fresh.session);
    }();
    return snapshot;
}

// The difference an upgraded workspace keeps: the allocations table made by the upgrade's
// own statement references invoices.
QStringList withoutAllocationReferences(QStringList schema)
{
    // These texts must match the lines of schemaSnapshot character for character, leading spaces
    // included. The lines do not name their table, so an equal line under another table would be
    // dropped too. keepsAllocationReferences checks what is masked here.
    schema.removeAll(
        QStringLiteral("  foreign key final_invoice_id -> invoices(id) update=NO ACTION delete=NO ACTION match=NONE"));
    schema.removeAll(QStringLiteral(
        "  foreign key advance_invoice_id -> invoices(id) update=NO ACTION delete=NO ACTION match=NONE"));
    return schema;
}

// The pointer leads into the list and is valid only until the list grows or is replaced. Callers
// use it unchecked, so the ids they ask for have to be in the sample rows.
SampleRow *find(QList<SampleRow> &rows, const QString &table, qint64 id)
{
    for (SampleRow &row : rows) {
        if (row.table == table && row.id == id)
            return &row;
    }
    return nullptr;
}

// What the steps that run from this version write into the sample rows.
QList<SampleRow> expectedRows(int version)
{
    // Each block below stands for the step that leads to the version in its condition: a file at
    // 12 goes through all of them, one at 16 only through those for 17 and 34. A new step that
    // changes stored data needs its own block here.
    QList<SampleRow> rows = sampleRows(version);
    const auto s = [](const char *text) { return SqlValue{QString::fromUtf8(text)}; };
    // Only company 1 gets an account; verifyRows also counts rows, so one made for company 2 would
    // fail the test. The two timestamps are left out because they depend on when the step ran.
    if (version < 13) {
        rows.append(SampleRow{QStringLiteral("bank_accounts"),
                              1,
                              {{QStringLiteral("id"), qint64(1)},
                               {QStringLiteral("company_id"), qint64(1)},
                               {QStringLiteral("label"), s("Glavni račun")},
                               {QStringLiteral("account_number"), s("160-0000000012345-67")},
                               {QStringLiteral("currency"), s("RSD")},
                               {QStringLiteral("is_default"), qint64(1)}}});
    }
    if (version < 15) {
        // Taken after the append above, which may move the rows in memory. Nothing is appended
        // while these pointers are in use.
        SampleRow *newYear = find(rows, QStringLiteral("kpo_entries"), 1);
        SampleRow *march = find(rows, QStringLiteral("kpo_entries"), 2);
        SampleRow *manual = find(rows, QStringLiteral("kpo_entries"), 3);
        newYear->set(QStringLiteral("entry_date"),
                     find(rows, QStringLiteral("invoices"), 1)->value(QStringLiteral("issue_date")));
        march->set(QStringLiteral("entry_date"),
                   find(rows, QStringLiteral("invoices"), 2)->value(QStringLiteral("issue_date")));
        // Spelled out in full instead of built with formatMigrationDate, so a change in the
        // wording or the date format shows up here.
        newYear->set(QStringLiteral("description"), s("Faktura 1/2024 - Klijent Jedan - Datum prometa: 28.12.2023."));
        // 1 January counts in its own local year, before 5 March; the manual 2023 entry alone in 2023.
        newYear->set(QStringLiteral("entry_number"), qint64(1));
        march->set(QStringLiteral("entry_number"), qint64(2));
        manual->set(QStringLiteral("entry_number"), qint64(1));
    }
    if (version < 16) {
        for (qint64 id : {1, 2}) {
            SampleRow *company = find(rows, QStringLiteral("companies"), id);
            // A version whose sample company lacks the old flag counts as having it set. 1 turns
            // into "block" for both limits, any other value into "require_confirmation".
            const SqlValue block = company->has(QStringLiteral("block_invoice_limit_exceeding"))
                                       ? company->value(QStringLiteral("block_invoice_limit_exceeding"))
                                       : SqlValue{qint64(1)};
            const SqlValue behaviour = block == SqlValue{qint64(1)} ? s("block") : s("require_confirmation");
            company->set(QStringLiteral("annual_limit_behavior"), behaviour);
            company->set(QStringLiteral("rolling_limit_behavior"), behaviour);
        }
    }
    // The amount is copied for every invoice, with no regard to its other columns.
    if (version < 17) {
        for (SampleRow &row : rows) {
            if (row.table == QLatin1String("invoices"))
                row.set(QStringLiteral("accounting_amount_rsd_minor"), row.value(QStringLiteral("total_amount_minor")));
        }
    }
    if (version < 34) {
        // A client named by at least one incoming invoice becomes "both", the rest "customer"; no
        // client ends up as supplier only. std::get throws on NULL, so each sample incoming
        // invoice needs an integer supplier_id.
        QSet<qint64> suppliers;
        for (const SampleRow &row : rows) {
            if (row.table == QLatin1String("incoming_invoices"))
                suppliers.insert(std::get<qint64>(row.value(QStringLiteral("supplier_id"))));
        }
        for (SampleRow &row : rows) {
            if (row.table == QLatin1String("clients"))
                row.set(QStringLiteral("partner_role"), suppliers.contains(row.id) ? s("both") : s("customer"));
            // Items that already have a kind keep it.
            if (row.table != QLatin1String("invoice_items") || !isNull(row.value(QStringLiteral("turnover_kind"))))
                continue;
            const SampleRow *invoice =
                find(rows, QStringLiteral("invoices"), std::get<qint64>(row.value(QStringLiteral("invoice_id"))));
            // An item inherits the kind of its invoice, and an invoice from before that column
            // counts as "service". A kind other than "service" or "goods" is not passed on, so the
            // item stays NULL.
            const SqlValue kind = invoice->has(QStringLiteral("turnover_kind"))
                                      ? invoice->value(QStringLiteral("turnover_kind"))
                                      : s("service");
            if (kind == s("service") || kind == s("goods"))
                row.set(QStringLiteral("turnover_kind"), kind);
        }
    }
    return rows;
}

// Shows that no row is lost, altered or added: first each expected row is looked up by id and
// compared, then the row counts are checked. A failing check returns from this function only; the
// caller carries on with the test already marked as failed.
void verifyRows(Session &session, int version)
{
    const QList<SampleRow> expected = expectedRows(version);
    QHash<QString, int> counts;
    for (const SampleRow &row : expected) {
        ++counts[row.table];
        const schema::TableDescriptor &table = schema::workspaceTable(row.table);
        const QList<SqlRow> stored = session.rawSelect(
            QStringLiteral("SELECT * FROM ") + schema::quoteIdentifier(row.table) + QStringLiteral(" WHERE id = ?"),
            {row.id});
        QVERIFY2(stored.size() == 1, qPrintable(row.table + QStringLiteral(" row %1 is missing").arg(row.id)));
        // Goes through the columns of the current schema, not those of the sample row, so columns
        // added after the old version are checked as well. A sample cell whose column no longer
        // exists is not looked at.
        for (const schema::ColumnDescriptor &column : table.columns()) {
            SqlValue want;
            if (row.has(column.name)) {
                want = row.value(column.name);
            } else if (column.defaultSql == schema::nowDefaultSql()) {
                continue; // written by a step at the time it ran
            } else if (column.defaultSql) {
                // The default is SQL text, so SQLite evaluates it: '{}' with its quotes becomes
                // the text {}, and 0 becomes an integer. That gives a value of the right type for
                // the comparison below.
                want = session.rawSelect(QStringLiteral("SELECT ") + *column.defaultSql + QStringLiteral(" AS v"))
                           .first()
                           .value(QStringLiteral("v"));
            }
            const SqlValue got = stored.first().value(column.name);
            // The type counts too: the integer 1 and the real 1.0 are different values here.
            if (got != want)
                QFAIL(qPrintable(QStringLiteral("%1 %2.%3: stored %4, expected %5")
                                     .arg(row.table)
                                     .arg(row.id)
                                     .arg(column.name, quote(got), quote(want))));
        }
    }
    // A table without expected rows is missing from counts and gives 0, so it must be empty.
    for (const schema::TableDescriptor &table : schema::workspaceTables()) {
        const qint64 n =
            session
                .rawSelect(QStringLiteral("SELECT count(*) AS n FROM ") + schema::quoteIdentifier(table.entityName()))
                .first()
                .requireInteger(QStringLiteral("n"));
        QCOMPARE(n, qint64(counts.value(table.entityName())));
    }
}

// Reads every row of the table through its row type, as the repositories do.
template <typename Row> int readAll(Session &session)
{
    int n = 0;
    for (const SqlRow &row :
         session.rawSelect(QStringLiteral("SELECT * FROM ") + QString::fromLatin1(Row::tableName))) {
        // The conversion is the check: if a row type cannot read what the upgrade stored, its
        // exception fails the test.
        [[maybe_unused]] const Row value = Row::fromSqlRow(row);
        ++n;
    }
    return n;
}

// The sum is compared with the number of expected rows, so a table with sample rows that is
// missing from this list makes the total fall short. Add new row types here.
int readEveryRow(Session &session)
{
    return readAll<CatalogItem>(session) + readAll<Company>(session) + readAll<Client>(session) +
           readAll<BankAccount>(session) + readAll<Invoice>(session) + readAll<InvoiceItem>(session) +
           readAll<IncomingInvoice>(session) + readAll<KpoEntry>(session) + readAll<Payment>(session) +
           readAll<InvoiceAdvanceAllocation>(session) + readAll<InvoiceAuditEntry>(session) +
           readAll<TaxObligation>(session) + readAll<TaxDecision>(session) + readAll<TaxReference>(session) +
           readAll<TaxPeriod>(session) + readAll<BackupPreference>(session) + readAll<SefSyncLedger>(session);
}

// A file that cannot be opened gives an empty array, the same as an empty file.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Reads the number without the migrator and in read-only mode, so looking at a file neither
// creates nor upgrades it.
int storedVersion(const QString &path)
{
    auto connection = Connection::open(path, Connection::Mode::ReadOnly);
    return connection->userVersion();
}

// Stops one short of the current version, since a file at that version has nothing to upgrade.
// Raising kSchemaVersion adds a data row by itself, and writeLegacyWorkspace then has to be able
// to write that version.
void addVersions()
{
    QTest::addColumn<int>("version");
    for (int v = migrations::kOldestUpgradableVersion; v < schema::kSchemaVersion; ++v)
        QTest::newRow(qPrintable(QStringLiteral("from %1").arg(v))) << v;
}

} // namespace

// The cases share no files: each has its own temporary directory, declared before any connection
// so that the connections close before the directory is removed.
class WorkspaceUpgradeTest : public QObject
{
    Q_OBJECT

private slots:
    void legacyFileHasItsVersion_data() { addVersions(); }
    // Checks the test files themselves. If writeLegacyWorkspace wrote a newer layout under an old
    // number, the upgrade tests would pass without exercising the steps.
    void legacyFileHasItsVersion()
    {
        QFETCH(int, version);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("old.sqlite"));
        writeLegacyWorkspace(path, version);
        QCOMPARE(storedVersion(path), version);
        auto connection = Connection::open(path, Connection::Mode::ReadOnly);
        Session session(*connection);
        // A column the version did not have yet is absent, one it had is there.
        const auto columns = [&session](const char *table) {
            QStringList names;
            for (const SqlRow &row : session.rawSelect(QStringLiteral("SELECT name FROM pragma_table_info(?)"),
                                                       {QString::fromLatin1(table)}))
                names.append(row.requireText(QStringLiteral("name")));
            return names;
        };
        QCOMPARE(columns("invoices").contains(QStringLiteral("fixed_discount_rsd_minor")), version >= 36);
        QCOMPARE(columns("invoices").contains(QStringLiteral("document_kind")), version >= 17);
        QCOMPARE(columns("clients").contains(QStringLiteral("partner_role")), version >= 34);
        QCOMPARE(columns("bank_accounts").isEmpty(), version < 13);
        QCOMPARE(columns("companies"), legacyColumns(QStringLiteral("companies"), version));
    }

    void upgradesToCurrentSchema_data() { addVersions(); }
    // The main check, run from each upgradable version: the report, the stored version, the schema
    // and the rows.
    void upgradesToCurrentSchema()
    {
        QFETCH(int, version);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("old.sqlite"));
        writeLegacyWorkspace(path, version);

        Opened opened = openUpgraded(path);
        QVERIFY(opened.report.upgraded);
        QCOMPARE(opened.report.storedVersion, version);
        QCOMPARE(opened.connection->userVersion(), schema::kSchemaVersion);
        // The references are removed on both sides, so the comparison works no matter which of the
        // two has them.
        QCOMPARE(withoutAllocationReferences(schemaSnapshot(*opened.session)),
                 withoutAllocationReferences(freshSchema()));
        verifyRows(*opened.session, version);
        // verifyRows compares raw values; this also takes the rows through the types the
        // application uses.
        QCOMPARE(readEveryRow(*opened.session), int(expectedRows(version).size()));
    }

    // Covers the two references that upgradesToCurrentSchema leaves out of its comparison. Invoice
    // 1 exists and invoice 404 does not, so the insert below fails on the advance reference.
    void keepsAllocationReferences()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("old.sqlite"));
        writeLegacyWorkspace(path, 30);
        Opened opened = openUpgraded(path);
        const QList<SqlRow> keys = opened.session->rawSelect(
            QStringLiteral("SELECT * FROM pragma_foreign_key_list('invoice_advance_allocations')"));
        QCOMPARE(keys.size(), 2);
        // Foreign keys are on after the opening, so the references are enforced.
        QVERIFY_THROWS_EXCEPTION(SqliteError,
                                 opened.session->execute(QStringLiteral(
                                     "INSERT INTO invoice_advance_allocations (final_invoice_id, advance_invoice_id, "
                                     "applied_amount_minor, created_at) VALUES (1, 404, 100, 0)")));
    }

    // The order of the two updates matters. The first would throw, and so fail the test, if the
    // index still ignored document_kind; the second shows that numbers of ordinary invoices are
    // still kept unique.
    void replacesInvoiceNumberIndexes()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("old.sqlite"));
        writeLegacyWorkspace(path, 30);
        Opened opened = openUpgraded(path);
        // An advance may share its number and year with an invoice; two invoices may not.
        opened.session->execute(
            QStringLiteral("UPDATE invoices SET document_kind = 'advance', invoice_number = 1 WHERE id = 4"));
        QVERIFY_THROWS_EXCEPTION(SqliteError, opened.session->execute(QStringLiteral(
                                                  "UPDATE invoices SET invoice_number = 1 WHERE id = 2")));
    }

    // From 14 the step that dates and numbers the entries runs. Entry 1 falls on 1 January 2024
    // local time, which east of Greenwich is still 2023 in UTC; a year taken from UTC would put it
    // in the wrong book.
    void turnoverBookCountsLocalYears()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("old.sqlite"));
        writeLegacyWorkspace(path, 14);
        Opened opened = openUpgraded(path);
        QStringList numbers;
        for (const SqlRow &row :
             opened.session->rawSelect(QStringLiteral("SELECT id, entry_number, strftime('%Y', entry_date, "
                                                      "'unixepoch', 'localtime') AS year FROM kpo_entries "
                                                      "ORDER BY id")))
            numbers.append(QStringLiteral("%1:%2/%3")
                               .arg(row.requireInteger(QStringLiteral("id")))
                               .arg(row.requireInteger(QStringLiteral("entry_number")))
                               .arg(row.requireText(QStringLiteral("year"))));
        // Read as id:number/year. Numbering starts again in each year, so entries 1 and 3 both
        // have number 1.
        QCOMPARE(numbers,
                 (QStringList{QStringLiteral("1:1/2024"), QStringLiteral("2:2/2024"), QStringLiteral("3:1/2023")}));
        // A second entry number 1 in 2024 is refused, on the local year.
        QVERIFY_THROWS_EXCEPTION(SqliteError, opened.session->execute(QStringLiteral(
                                                  "UPDATE kpo_entries SET entry_number = 1 WHERE id = 2")));
    }

    void mendsUtcKeyedTurnoverBookIndex()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("old.sqlite"));
        writeLegacyWorkspace(path, 20);
        Opened opened = openUpgraded(path);
        // The report tells what the migrator says it did; the stored index statement, read below,
        // shows that the new index is really in the file.
        QCOMPARE(opened.report.kpoIndex, schema::KpoIndexMend::Mended);
        const QString sql = opened.session
                                ->rawSelect(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = "
                                                           "'kpo_entries_year_number_unique'"))
                                .first()
                                .requireText(QStringLiteral("sql"));
        QVERIFY(sql.contains(QStringLiteral("+ 43200")));
    }

    void keepsOldTurnoverBookIndexWhenEntriesCollide()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("old.sqlite"));
        writeLegacyWorkspace(path, 20);
        // Under the UTC year, 1 January (local) is 2023, so number 2 is still free there.
        execOnFile(path, QStringLiteral("UPDATE kpo_entries SET entry_number = 2 WHERE id = 1"));
        // In the local year 2024 two entries now have number 2, so a unique index on that year
        // cannot be built. The opening must succeed all the same, keep the old index and leave all
        // three entries in place.
        Opened opened = openUpgraded(path);
        QCOMPARE(opened.report.kpoIndex, schema::KpoIndexMend::KeptOld);
        QCOMPARE(opened.connection->userVersion(), schema::kSchemaVersion);
        QCOMPARE(opened.session->rawSelect(QStringLiteral("SELECT id FROM kpo_entries")).size(), 3);
    }

    void resumesAfterInterruption_data()
    {
        // From 10 every step runs; the others start at the edges of the step groups.
        QTest::addColumn<int>("version");
        for (int v : {10, 12, 14, 16, 18, 30, 31, 33, 35})
            QTest::newRow(qPrintable(QStringLiteral("from %1").arg(v))) << v;
    }
    // Compares an upgrade done in one go with one that was cut off after a given step and then
    // started again. Both must end with the same schema and data.
    void resumesAfterInterruption()
    {
        QFETCH(int, version);
        QTemporaryDir dir;
        const QString reference = dir.filePath(QStringLiteral("reference.sqlite"));
        writeLegacyWorkspace(reference, version);
        Opened once = openUpgraded(reference);
        const QStringList schemaOnce = schemaSnapshot(*once.session);
        const QStringList dataOnce = comparableDataSnapshot(*once.session);

        const QList<WorkspaceMigrator::UpgradeStep> steps = migrations::workspaceUpgradeSteps();
        int interruptions = 0;
        // For each stop, the steps from 0 up to and including stop are run before the failure.
        for (qsizetype stop = 1; stop < steps.size(); ++stop) {
            // A step's version is the one it leads to, so a file at 33 skips the steps up to 33.
            // Stopping after such a step would repeat an earlier case.
            if (version >= steps.at(stop).version)
                continue; // that step does not run from this version
            ++interruptions;
            const QString path = dir.filePath(QStringLiteral("interrupted-%1.sqlite").arg(stop));
            writeLegacyWorkspace(path, version);
            QList<WorkspaceMigrator::UpgradeStep> partial = steps.mid(0, stop + 1);
            // The added step has the current version, so it is due from each older file. It comes
            // last and throws once the steps before it have run.
            partial.append({schema::kSchemaVersion, [](Session &) { throw StateError(QStringLiteral("power loss")); }});
            QVERIFY_THROWS_EXCEPTION(StateError, openWith(path, WorkspaceMigrator(partial)));
            // The number stays the old one even though steps have run. The next opening therefore
            // starts from the same version again and meets whatever those steps left, so each step
            // must cope with finding its work already done.
            QCOMPARE(storedVersion(path), version);

            Opened resumed;
            try {
                // resumed is still empty here. Assigning to an Opened in use would replace its
                // connection before the session built on it.
                resumed = openUpgraded(path);
            } catch (const Error &e) {
                // The data row names only the version, so the message adds the step at which the
                // loop stood.
                QFAIL(qPrintable(QStringLiteral("resuming after step %1 failed: %2").arg(stop).arg(e.message())));
            }
            QCOMPARE(resumed.connection->userVersion(), schema::kSchemaVersion);
            // Both sides come from an upgrade, so the allocation references are compared as well
            // and nothing is filtered out.
            QCOMPARE(schemaSnapshot(*resumed.session), schemaOnce);
            // The bank account times are masked because the two upgrades may run in different
            // seconds.
            QCOMPARE(comparableDataSnapshot(*resumed.session), dataOnce);
        }
        // Without this, a version from which the loop skips each step would pass with nothing
        // compared.
        QVERIFY(interruptions > 0);
    }

    void refusesVersionsBeforeTen_data()
    {
        QTest::addColumn<int>("version");
        // Starts at 1, because 0 is the user_version of a new SQLite file.
        for (int v = 1; v < migrations::kOldestUpgradableVersion; ++v)
            QTest::newRow(qPrintable(QStringLiteral("from %1").arg(v))) << v;
    }
    void refusesVersionsBeforeTen()
    {
        QFETCH(int, version);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ancient.sqlite"));
        writeLegacyWorkspace(path, migrations::kOldestUpgradableVersion);
        // Only the number is changed; the tables are those of the oldest upgradable version. The
        // refusal must therefore come from the number, not from a step failing on a strange
        // layout.
        execOnFile(path, QStringLiteral("PRAGMA user_version = %1").arg(version));
        const QByteArray before = fileBytes(path);

        // A plain try block instead of the throw macro, because the message is examined too.
        try {
            openUpgraded(path);
            QFAIL("a workspace this old must be refused");
        } catch (const StateError &e) {
            QCOMPARE(e.message(), migrations::tooOldWorkspaceMessage(version));
            QVERIFY(e.message().contains(QStringLiteral("Datoteka nije menjana.")));
        }
        QCOMPARE(fileBytes(path), before);
    }

    void refusesStoredTriggerWithMoreStatements()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tampered.sqlite"));
        writeLegacyWorkspace(path, 33);
        // writable_schema allows the stored trigger text to be edited directly, which puts a
        // second statement after the first. An upgrade that ran this text as it stands to recreate
        // the trigger would empty companies.
        execOnFile(path, QStringLiteral("PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = sql || "
                                        "'; DELETE FROM companies' WHERE name = 'sef_import_items_immutable'"));
        QVERIFY_THROWS_EXCEPTION(StateError, openUpgraded(path));
        QCOMPARE(storedVersion(path), 33);
        // Opened without the migrator, so the checks see the file just as the failed upgrade left
        // it.
        auto connection = Connection::open(path, Connection::Mode::ReadOnly);
        Session session(*connection);
        QCOMPARE(session.rawSelect(QStringLiteral("SELECT id FROM companies")).size(), 2);
        // The step's transaction was undone: the trigger and the old client table are as they were.
        QCOMPARE(
            session.rawSelect(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = 'sef_import_items_immutable'"))
                .size(),
            1);
        QCOMPARE(
            session.rawSelect(QStringLiteral("SELECT 1 FROM pragma_table_info('clients') WHERE name = 'partner_role'"))
                .size(),
            0);
    }

    // The same rule for an index: rebuilding payments has to create its indexes again from their
    // stored text, and text with a second statement must stop the rebuild before invoices is
    // dropped.
    void refusesStoredIndexWithMoreStatementsInRebuild()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("tampered.sqlite"));
        writeLegacyWorkspace(path, 18);
        execOnFile(path, QStringLiteral("PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = sql || "
                                        "'; DROP TABLE invoices' WHERE name = 'payments_invoice_id_idx'"));
        QVERIFY_THROWS_EXCEPTION(StateError, openUpgraded(path));
        auto connection = Connection::open(path, Connection::Mode::ReadOnly);
        Session session(*connection);
        QCOMPARE(session.rawSelect(QStringLiteral("SELECT id FROM invoices")).size(), 4);
        // The rebuild was undone: payments still has its old NOT NULL payment date.
        QCOMPARE(session
                     .rawSelect(QStringLiteral(
                         "SELECT \"notnull\" AS n FROM pragma_table_info('payments') WHERE name = 'paid_on'"))
                     .first()
                     .requireInteger(QStringLiteral("n")),
                 qint64(1));
    }

    // A missing trigger must stop the upgrade instead of being passed over. As the version stays
    // at 33, a later opening tries the same step again.
    void failsWithoutItemsTrigger()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("old.sqlite"));
        writeLegacyWorkspace(path, 33);
        execOnFile(path, QStringLiteral("DROP TRIGGER sef_import_items_immutable"));
        QVERIFY_THROWS_EXCEPTION(StateError, openUpgraded(path));
        QCOMPARE(storedVersion(path), 33);
    }

    void createsIncomingInvoicesOnlyWhenMissing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("old.sqlite"));
        // At 31 the step that creates incoming_invoices is still to come, so it meets the table
        // made here.
        writeLegacyWorkspace(path, 31);
        // A table of that name already there (an earlier build) is kept with its rows.
        execOnFile(path, schema::incomingInvoicesTable().createStatement());
        execOnFile(path, QStringLiteral("INSERT INTO incoming_invoices (company_id, supplier_id, supplier_name, "
                                        "supplier_number, issue_date, due_date, total_amount_minor) VALUES (1, 2, "
                                        "'Dobavljač Dva', 'UF-1', 0, 0, 100)"));
        // The role is worked out from incoming_invoices. Were the table created anew, its row
        // would be gone and client 2 would come out as "customer".
        Opened opened = openUpgraded(path);
        QCOMPARE(opened.session->rawSelect(QStringLiteral("SELECT id FROM incoming_invoices")).size(), 1);
        // Its supplier is then used in both roles.
        QCOMPARE(opened.session->rawSelect(QStringLiteral("SELECT partner_role FROM clients WHERE id = 2"))
                     .first()
                     .requireText(QStringLiteral("partner_role")),
                 QStringLiteral("both"));
    }

    // Rebuilds a table into the schema it already has, so any difference between the two snapshots
    // is something the rebuild lost or altered.
    void rebuildKeepsRowsIndexesAndTriggersWithForeignKeysOn()
    {
        QTemporaryDir dir;
        Opened opened = openUpgraded(dir.filePath(QStringLiteral("fresh.sqlite")));
        Session &s = *opened.session;
        // The tables are new and empty, so the first company and the first invoice get id 1, which
        // the inserts below refer to.
        s.execute(QStringLiteral("INSERT INTO companies DEFAULT VALUES"));
        s.execute(
            QStringLiteral("INSERT INTO invoices (company_id, issue_date, supply_date, due_date) VALUES (1, 0, 0, 0)"));
        // A row that references invoices: dropping invoices with the keys on would fail.
        s.execute(QStringLiteral("INSERT INTO invoice_audit_entries (invoice_id, action, old_values, new_values, "
                                 "changed_at) VALUES (1, 'edit', '{}', '{}', 0)"));
        const QStringList before = schemaSnapshot(s);

        migrations::rebuildTable(s, schema::invoicesTable());

        QCOMPARE(schemaSnapshot(s), before);
        QCOMPARE(s.rawSelect(QStringLiteral("SELECT id FROM invoices")).size(), 1);
        // The audit entry must outlive the moment when the table it refers to is dropped and
        // replaced.
        QCOMPARE(s.rawSelect(QStringLiteral("SELECT id FROM invoice_audit_entries")).size(), 1);
        QCOMPARE(
            s.rawSelect(QStringLiteral("PRAGMA foreign_keys")).first().requireInteger(QStringLiteral("foreign_keys")),
            qint64(1));
        QCOMPARE(s.rawSelect(QStringLiteral("SELECT name FROM sqlite_master WHERE name LIKE 'tmp_for_copy_%'")).size(),
                 0);
    }

    void formatsMigrationDates_data()
    {
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<QString>("text");
        // Both times are local and close to midnight. Formatted in UTC, the first would slip to 4
        // March in zones ahead of it and the second to 1 January in zones behind it.
        QTest::newRow("5 March") << QDateTime(QDate(2024, 3, 5), QTime(0, 0)) << QStringLiteral("05.03.2024.");
        QTest::newRow("late evening") << QDateTime(QDate(2023, 12, 31), QTime(23, 30)) << QStringLiteral("31.12.2023.");
    }
    void formatsMigrationDates()
    {
        QFETCH(QDateTime, when);
        QFETCH(QString, text);
        QCOMPARE(migrations::formatMigrationDate(when), text);
    }

    // Takes the path of the application, where AppDatabase does the opening and the query goes
    // through run, instead of calling the migrator directly.
    void opensUpgradedWorkspaceThroughAppDatabase()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("old.sqlite"));
        writeLegacyWorkspace(path, 16);
        auto db = AppDatabase::atPath(path);
        // The text is taken out of the row inside the callback, so only a plain QString passes
        // through the future.
        auto read = [](Session &s) {
            return s.rawSelect(QStringLiteral("SELECT account_number FROM bank_accounts WHERE company_id = 1"))
                .first()
                .requireText(QStringLiteral("account_number"));
        };
        const QString account = testsupport::waitForFuture(db->run(std::move(read)));
        QCOMPARE(account, QStringLiteral("160-0000000012345-67"));
        // Closed before the version is read through a connection of its own.
        db->close();
        QCOMPARE(storedVersion(path), schema::kSchemaVersion);
    }
};

// The class with Q_OBJECT is declared in this source file, so the moc output has to be included
// below for its meta-object to be compiled in.
KORVIK_TEST_GUILESS_MAIN(WorkspaceUpgradeTest)
#include "workspace_upgrade_test.moc"
