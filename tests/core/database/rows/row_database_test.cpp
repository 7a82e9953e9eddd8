/*
 * Runs the row types against a real SQLite workspace file: companions and rows go in through the
 * session's insert, update and upsert, and come back through select and fromSqlRow. The tests
 * check that golden rows survive the trip unchanged, that omitted columns take their defaults,
 * that an update touches just what is present, and that the database's guards and yearly numbering
 * respond to what the row types write. Each test works on its own temporary file, so no data
 * passes between them. One test goes through AppDatabase, where a coroutine must finish before the
 * database object ends.
 */
#include "core/database/app_database.h"
#include "core/database/connection.h"
#include "core/database/database_errors.h"
#include "core/database/schema/kpo_year.h"
#include "core/database/session.h"
#include "core/database/workspace_migrator.h"
#include "row_test_support.h"
#include "task_wait.h"
#include "test_main.h"

#include <QCoro/QCoroFuture>

#include <QTemporaryDir>

#include <memory>

using namespace korvik;
using namespace korvik::database;
using namespace korvik::database::testdata;

namespace {

// A fresh workspace file at the current schema, opened on the test's thread.
struct Workspace
{
    // Declaration order matters here. Members are destroyed in reverse, so the session goes first,
    // then its connection, and the directory is deleted once neither holds the file.
    QTemporaryDir dir;
    std::unique_ptr<Connection> connection;
    std::unique_ptr<Session> session;

    Workspace()
    {
        connection =
            Connection::open(dir.filePath(QStringLiteral("korvik_app.sqlite")), Connection::Mode::ReadWriteCreate);
        // This has to come before any use of the session, because a newly created file has no
        // tables yet.
        WorkspaceMigrator().open(*connection);
        session = std::make_unique<Session>(*connection);
    }

    // Every golden row, restored as the backup restores them: toCompanion with every field.
    void restoreGoldenRows()
    {
        session->transaction([](Session &s) {
            for (const TableCase &c : readableTables()) {
                // The text goes along with the columns because insert quotes it in its message
                // when it refuses a row.
                const auto [columns, text] = c.restoreColumns(json::parse(c.golden));
                s.insert(c.table, columns, text);
            }
        });
    }

    template <class Row> Row single(const QString &table, qint64 id)
    {
        // Row and table are passed separately and must belong together, for nothing here checks
        // the pair. The id has to exist: tests pass one returned by insert, or the 1 of a golden
        // row.
        return Row::fromSqlRow(session->selectSingle(SelectQuery::from(table).where(Filter::eq(u"id"_qs, id))));
    }
};

const DateTime march1 = DateTime::local(2025, 3, 1);

// The restore and the reading as the program runs them: on the workspace's worker, the
// restore in one transaction. The caller blocks until the task ends, so the pointer stays valid.
QCoro::Task<QList<QByteArray>> restoreAndReadBack(AppDatabase *db)
{
    auto restore = [](Session &session) {
        for (const TableCase &c : readableTables()) {
            const auto [columns, text] = c.restoreColumns(json::parse(c.golden));
            session.insert(c.table, columns, text);
        }
    };
    // The restore is awaited before the reading starts, so the second task sees committed rows.
    co_await db->transaction(std::move(restore));
    auto read = [](Session &session) {
        QList<QByteArray> texts;
        for (const TableCase &c : readableTables()) {
            // No filter is needed, because the restore put one row into each table. The texts
            // follow the order of readableTables, on which the test relies when it compares by
            // index.
            texts.append(c.readBack(session.selectSingle(SelectQuery::from(c.table))));
        }
        return texts;
    };
    co_return co_await db->run(std::move(read));
}

// Runs the update and expects SQLite to refuse it with the trigger's message.
template <class Fn> QString refusal(Fn &&update)
{
    // The outcome is returned as text, so a caller can check a refusal and an accepted change
    // alike. Only SqliteError is caught; another exception passes through and fails the test.
    try {
        update();
    } catch (const SqliteError &error) {
        return error.message();
    }
    return QStringLiteral("(accepted)");
}

} // namespace

// The slots run in declaration order but do not depend on it, since each builds its own workspace
// or database. The round trip runs once for each table listed by its _data slot.
class RowDatabaseTest : public QObject
{
    Q_OBJECT

private slots:
    void goldenRowsRoundTripThroughTheDatabase_data();
    void goldenRowsRoundTripThroughTheDatabase();
    void restoreThroughTheWorkspaceWorker();
    void insertFormsTakeTheColumnDefaults();
    void updatesWriteOnlyWhatIsPresent();
    void sefLedgerUpsertReplacesTheRow();
    void importedSefDocumentsAreGuarded();
    void turnoverBookYearOfFirstJanuary();
};

void RowDatabaseTest::goldenRowsRoundTripThroughTheDatabase_data()
{
    QTest::addColumn<TableCase>("table");
    for (const TableCase &c : readableTables()) {
        QTest::newRow(qPrintable(c.table)) << c;
    }
}

// Golden JSON -> fromJson -> toCompanion -> INSERT -> SELECT -> fromSqlRow -> toJson gives
// the golden text again, in a workspace that holds every table's row.
void RowDatabaseTest::goldenRowsRoundTripThroughTheDatabase()
{
    QFETCH(TableCase, table);
    Workspace w;
    w.restoreGoldenRows();
    const QList<SqlRow> rows = w.session->select(SelectQuery::from(table.table));
    // The count comes first: QCOMPARE leaves the function on a mismatch, so first() does not run
    // on an empty list.
    QCOMPARE(rows.size(), 1);
    QCOMPARE(table.readBack(rows.first()), table.golden);
}

void RowDatabaseTest::restoreThroughTheWorkspaceWorker()
{
    QTemporaryDir dir;
    const std::unique_ptr<AppDatabase> db = AppDatabase::atPath(dir.filePath(QStringLiteral("korvik_app.sqlite")));
    const QList<QByteArray> texts = testsupport::waitForTask(restoreAndReadBack(db.get()));
    const QList<TableCase> tables = readableTables();
    // Protects the loop below, which uses the size of one list to index both.
    QCOMPARE(texts.size(), tables.size());
    for (qsizetype i = 0; i < tables.size(); ++i) {
        QCOMPARE(texts.at(i), tables.at(i).golden);
    }
}

void RowDatabaseTest::insertFormsTakeTheColumnDefaults()
{
    Workspace w;
    // Taken in whole seconds before the insert. The row may be written within that same second, so
    // the later check accepts an equal time.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    // No column is given at all, so the name, both times and the rest come from the defaults. The
    // id that insert returns is used to read the row back.
    const qint64 companyId = w.session->insert(u"companies"_qs, CompaniesCompanion::insert().toColumns());
    const Company company = w.single<Company>(u"companies"_qs, companyId);
    QCOMPARE(company.name, u"Moj korvik"_qs);
    QCOMPARE(company.invoiceNumberYear, std::optional<qint64>());
    QCOMPARE(company.createdAt, company.updatedAt);
    QVERIFY(company.createdAt.secondsSinceEpoch() >= before);

    const qint64 invoiceId =
        w.session->insert(u"invoices"_qs, InvoicesCompanion::insert(companyId, march1, march1, march1).toColumns());
    const Invoice invoice = w.single<Invoice>(u"invoices"_qs, invoiceId);
    QCOMPARE(invoice.status, u"draft"_qs);
    QCOMPARE(invoice.documentKind, u"invoice"_qs);
    QCOMPARE(invoice.dueDays, qint64(0)); // the insert form always writes 0, never the default 15
    // The terms keep their default of 15 days while dueDays is 0. The database does not derive one
    // column from the other, so a caller who sets one has to think of both.
    QCOMPARE(invoice.paymentTerms, u"15 dana"_qs);
    QCOMPARE(invoice.exchangeRateScaled, qint64(1000000));
    QVERIFY(invoice.includeInAnnualLimit && invoice.includeInRollingLimit && !invoice.isLocked);
    QCOMPARE(invoice.issueDate, march1);
    QCOMPARE(invoice.clientId, std::optional<qint64>());
    // A count of 27 means that every nullable invoice column came back null: 85 columns less the
    // 58 nullable ones.
    QCOMPARE(invoice.toColumns().size(), 27);

    const qint64 entryId = w.session->insert(
        u"kpo_entries"_qs,
        KpoEntriesCompanion::insert(invoiceId, 1, march1, u"1/2025"_qs, u"Faktura 1/2025"_qs, 100).toColumns());
    const KpoEntry entry = w.single<KpoEntry>(u"kpo_entries"_qs, entryId);
    QVERIFY(!entry.isVoided);
    QCOMPARE(entry.voidedAt, std::optional<DateTime>());
    QCOMPARE(entry.productAmountMinor, std::optional<qint64>());
    QCOMPARE(entry.createdAt, entry.updatedAt);

    const qint64 obligationId = w.session->insert(
        u"tax_obligations"_qs, TaxObligationsCompanion::insert(u"Porez"_qs, u"monthly"_qs, march1).toColumns());
    QVERIFY(w.single<TaxObligation>(u"tax_obligations"_qs, obligationId).active);
    const qint64 periodId = w.session->insert(
        u"tax_periods"_qs, TaxPeriodsCompanion::insert(obligationId, 2025, u"2025."_qs, march1, 500, 500, u"r"_qs,
                                                       u"840-1"_qs, u"253"_qs, u"97"_qs, u"Porez 2025"_qs)
                               .toColumns());
    const TaxPeriod period = w.single<TaxPeriod>(u"tax_periods"_qs, periodId);
    // The month was not given and reads as 0, not as null. Code that looks for a period without a
    // month has to compare with 0.
    QCOMPARE(period.obligationMonth, qint64(0));
    QCOMPARE(period.status, u"unpaid"_qs);
    QVERIFY(!period.correctionPaid);

    w.session->insert(u"backup_preferences"_qs, BackupPreferencesCompanion::insert({.id = qint64(1)}).toColumns());
    const BackupPreference preference = w.single<BackupPreference>(u"backup_preferences"_qs, 1);
    QCOMPARE(preference.storageMode, u"local"_qs);
    QCOMPARE(preference.connectionStatus, u"disconnected"_qs);
    QCOMPARE(preference.selectedProvider, std::optional<QString>());
    QVERIFY(!preference.backupPending);

    const qint64 itemId = w.session->insert(
        u"catalog_items"_qs, CatalogItemsCompanion::insert(u"service"_qs, u"Konsultacije"_qs).toColumns());
    // The insert form does not write the currency, so RSD is the column's own default, unlike the
    // due days above, where the form supplies the value.
    QCOMPARE(w.single<CatalogItem>(u"catalog_items"_qs, itemId).currency, u"RSD"_qs);

    // The integrity check names the companion's text form when it refuses a write.
    try {
        // Required values are left out on purpose. The error is an InvalidDataError, not a
        // SqliteError, so the refusal comes from the session's own check and not from a SQLite
        // constraint.
        w.session->insert(u"invoice_items"_qs, InvoiceItemsCompanion{.description = u"x"_qs}.toColumns(),
                          InvoiceItemsCompanion{.description = u"x"_qs}.toString());
        QFAIL("an item without its invoice was written");
    } catch (const InvalidDataError &error) {
        QVERIFY2(error.message().startsWith(u"Sorry, InvoiceItemsCompanion(turnoverKind: Value.absent(), "_qs),
                 qPrintable(error.message()));
        QVERIFY(error.message().contains(u"• invoiceId: This value was required, but isn't present\n"_qs));
    }
}

void RowDatabaseTest::updatesWriteOnlyWhatIsPresent()
{
    Workspace w;
    w.restoreGoldenRows();
    const auto byId = Filter::eq(u"id"_qs, qint64(1));

    // Absent keeps the price, a present null clears it.
    w.session->update(u"catalog_items"_qs, CatalogItemsCompanion{.priceMinor = qint64(990)}.toColumns(), byId);
    // Just the name is written. The 990 from the update before must survive this one.
    w.session->update(u"catalog_items"_qs, CatalogItemsCompanion{.name = u"Novo"_qs}.toColumns(), byId);
    QCOMPARE(w.single<CatalogItem>(u"catalog_items"_qs, 1).priceMinor, std::optional<qint64>(990));
    w.session->update(u"catalog_items"_qs, CatalogItemsCompanion{.priceMinor = std::nullopt}.toColumns(), byId);
    QCOMPARE(w.single<CatalogItem>(u"catalog_items"_qs, 1).priceMinor, std::optional<qint64>());

    // A row with a null client handed to an update leaves the stored client; its companion
    // clears it.
    Invoice invoice = w.single<Invoice>(u"invoices"_qs, 1);
    // Confirms the starting point. If the client were null already, the two updates below would
    // prove nothing.
    QCOMPARE(invoice.clientId, std::optional<qint64>(1));
    invoice.clientId = std::nullopt;
    // toColumns leaves the null out, so client_id is not in the statement and the stored 1 stays.
    // Clearing a field from a row takes toCompanion, as the next update does.
    w.session->update(u"invoices"_qs, invoice.toColumns(), byId);
    QCOMPARE(w.single<Invoice>(u"invoices"_qs, 1).clientId, std::optional<qint64>(1));
    w.session->update(u"invoices"_qs, invoice.toCompanion().toColumns(), byId);
    QCOMPARE(w.single<Invoice>(u"invoices"_qs, 1).clientId, std::optional<qint64>());

    // Writing the companion of a row with both nullable fields null sets both to NULL.
    KpoEntry entry = w.single<KpoEntry>(u"kpo_entries"_qs, 1);
    QVERIFY(entry.productAmountMinor);
    entry.productAmountMinor = std::nullopt;
    entry.voidedAt = std::nullopt;
    w.session->update(u"kpo_entries"_qs, entry.toCompanion().toColumns(), byId);
    // The whole row is compared, so the update must leave the other columns alone too, updatedAt
    // included.
    QCOMPARE(w.single<KpoEntry>(u"kpo_entries"_qs, 1), entry);

    // An empty companion runs no statement.
    QCOMPARE(w.session->update(u"invoices"_qs, InvoicesCompanion{}.toColumns(), byId), qint64(0));
}

void RowDatabaseTest::sefLedgerUpsertReplacesTheRow()
{
    Workspace w;
    // Company, environment, tax id and history dates are fixed and only the documents and the
    // check time vary, so two calls aim at the same ledger.
    const auto ledger = [](const char *documents, const DateTime &checked) {
        return SefSyncLedgersCompanion::insert(1, u"production"_qs, u"101"_qs, QString::fromLatin1(documents),
                                               DateTime::local(2024, 1, 1), DateTime::local(2025, 2, 28), checked);
    };
    w.session->upsert(u"sef_sync_ledgers"_qs, ledger("{}", march1).toColumns());
    // This meets the ledger written just before and replaces it. The demo ledger that follows
    // differs in its environment and gets a row of its own, so three upserts leave two rows.
    w.session->upsert(u"sef_sync_ledgers"_qs, ledger(R"({"9":{}})", march1.addSeconds(60)).toColumns());
    w.session->upsert(
        u"sef_sync_ledgers"_qs,
        SefSyncLedgersCompanion::insert(1, u"demo"_qs, u"101"_qs, u"{}"_qs, march1, march1, march1).toColumns());
    const QList<SqlRow> rows = w.session->select(SelectQuery::from(u"sef_sync_ledgers"_qs).orderBy(u"environment"_qs));
    QCOMPARE(rows.size(), 2);
    // Sorted by environment, demo comes before production, which puts production at index 1.
    const SefSyncLedger production = SefSyncLedger::fromSqlRow(rows.at(1));
    QCOMPARE(production.documentsJson, uR"({"9":{}})"_qs);
    QCOMPARE(production.checkedAt, march1.addSeconds(60));
    QCOMPARE(SefSyncLedger::fromSqlRow(rows.at(0)).environment, u"demo"_qs);

    // Deleting a local advance rewrites the documents alone.
    const auto productionLedger =
        Filter::eq(u"company_id"_qs, qint64(1)) && Filter::eq(u"environment"_qs, u"production"_qs);
    // The filter needs the environment as well, since company 1 also has a demo ledger. A result
    // of 1 shows that just one of the two was written.
    QCOMPARE(w.session->update(u"sef_sync_ledgers"_qs, SefSyncLedgersCompanion{.documentsJson = u"{}"_qs}.toColumns(),
                               productionLedger),
             qint64(1));
    SefSyncLedger expected = production;
    expected.documentsJson = u"{}"_qs;
    QCOMPARE(SefSyncLedger::fromSqlRow(
                 w.session->selectSingle(SelectQuery::from(u"sef_sync_ledgers"_qs).where(productionLedger))),
             expected);
}

// The database keeps documents imported from SEF as they came; the row types reach those
// guards unchanged.
void RowDatabaseTest::importedSefDocumentsAreGuarded()
{
    Workspace w;
    w.restoreGoldenRows();
    // The source value marks this invoice as an import. The local invoice after it leaves source
    // to its default and serves as the counterpart that the guard must let through.
    const qint64 imported =
        w.session->insert(u"invoices"_qs, InvoicesCompanion::insert(1, march1, march1, march1,
                                                                    {.source = u"sef_import"_qs,
                                                                     .sefImportEnvironment = u"production"_qs,
                                                                     .advanceReceivedAt = march1,
                                                                     .clientId = qint64(1),
                                                                     .sefSalesInvoiceId = qint64(9001)})
                                              .toColumns());
    const qint64 local =
        w.session->insert(u"invoices"_qs, InvoicesCompanion::insert(1, march1, march1, march1).toColumns());
    // Items and allocations can still be added to an imported invoice; the guards tested below act
    // on updates.
    const qint64 item = w.session->insert(u"invoice_items"_qs,
                                          InvoiceItemsCompanion::insert(imported, u"Usluga"_qs, 100, 100).toColumns());
    const qint64 allocation =
        w.session->insert(u"invoice_advance_allocations"_qs,
                          InvoiceAdvanceAllocationsCompanion::insert(imported, local, 50, march1).toColumns());
    const auto update = [&](const char *table, qint64 id, const QList<ColumnValue> &columns) {
        // Returns a closure, so that the update runs inside the try block of refusal and not while
        // its argument is being built. It captures table and id by value because those parameters
        // are gone once the outer lambda returns.
        return [&w, table, id, columns] {
            w.session->update(QString::fromLatin1(table), columns, Filter::eq(u"id"_qs, id));
        };
    };
    const QString documentGuard = u"SEF imported document is immutable"_qs;

    // Status, payment and SEF state stay writable.
    QCOMPARE(
        w.session->update(
            u"invoices"_qs,
            InvoicesCompanion{.status = u"paid"_qs, .sefRemoteStatus = u"Approved"_qs, .paidAt = march1}.toColumns(),
            Filter::eq(u"id"_qs, imported)),
        qint64(1));
    // Writing the stored values again is no change.
    const Invoice stored = w.single<Invoice>(u"invoices"_qs, imported);
    // The statement names all 85 columns, guarded ones included, and is still accepted, so the
    // guard compares old and new values and does not react to a column merely being named. The row
    // was read after the payment update, so it holds the paid state.
    QCOMPARE(w.session->update(u"invoices"_qs, stored.toCompanion().toColumns(), Filter::eq(u"id"_qs, imported)),
             qint64(1));

    QVERIFY(refusal(update("invoices", imported, InvoicesCompanion{.note = u"izmena"_qs}.toColumns()))
                .contains(documentGuard));
    QVERIFY(refusal(update("invoices", imported, InvoicesCompanion{.clientCountry = u"Srbija"_qs}.toColumns()))
                .contains(documentGuard));
    // Clearing a value must count as a change too. In SQL a plain comparison with NULL is neither
    // true nor false, so a guard that used <> alone would let this through.
    QVERIFY(refusal(update("invoices", imported, InvoicesCompanion{.advanceReceivedAt = std::nullopt}.toColumns()))
                .contains(documentGuard));
    // The mark of an import is guarded like the rest, so an import cannot first be relabelled as a
    // local document and then edited.
    QVERIFY(refusal(update("invoices", imported, InvoicesCompanion{.source = u"local_created"_qs}.toColumns()))
                .contains(documentGuard));
    // After four refusals the row still equals the earlier reading, so no part of a refused update
    // was kept.
    QCOMPARE(w.single<Invoice>(u"invoices"_qs, imported), stored);
    // A local document takes the same change.
    QCOMPARE(refusal(update("invoices", local, InvoicesCompanion{.note = u"izmena"_qs}.toColumns())), u"(accepted)"_qs);

    // Any update of an imported document's item, even one that writes the same value.
    QVERIFY(refusal(update("invoice_items", item, InvoiceItemsCompanion{.sortOrder = qint64(0)}.toColumns()))
                .contains(u"SEF imported items are immutable"_qs));
    // Allocations: the release time may change, the amount may not.
    QCOMPARE(refusal(update("invoice_advance_allocations", allocation,
                            InvoiceAdvanceAllocationsCompanion{.releasedAt = march1}.toColumns())),
             u"(accepted)"_qs);
    // The stored amount is 50 and the update tries 40. The accepted change just before shows that
    // the guard looks at particular columns, not at the allocation as a whole.
    QVERIFY(refusal(update("invoice_advance_allocations", allocation,
                           InvoiceAdvanceAllocationsCompanion{.appliedAmountMinor = qint64(40)}.toColumns()))
                .contains(u"SEF imported references are immutable"_qs));
    QCOMPARE(w.single<InvoiceAdvanceAllocation>(u"invoice_advance_allocations"_qs, allocation).appliedAmountMinor,
             qint64(50));
    // Deleting the item is not refused.
    QCOMPARE(w.session->remove(u"invoice_items"_qs, Filter::eq(u"id"_qs, item)), qint64(1));
}

// Entry dates are local midnights; 1 January belongs to the new year's numbering, so number 1
// of 2025 on 1 January stands beside number 1 of 2024 on 31 December.
void RowDatabaseTest::turnoverBookYearOfFirstJanuary()
{
    Workspace w;
    // Every call below passes a different invoice id, so a clash can come from the number and the
    // year but not from the invoice.
    const auto entry = [](qint64 invoiceId, qint64 number, const DateTime &date) {
        return KpoEntriesCompanion::insert(invoiceId, number, date, QString::number(number), u"Faktura"_qs, 100)
            .toColumns();
    };
    const DateTime lastOf2024 = DateTime::local(2024, 12, 31);
    const DateTime firstOf2025 = DateTime::local(2025, 1, 1);
    w.session->insert(u"kpo_entries"_qs, entry(1, 1, lastOf2024));
    const qint64 id = w.session->insert(u"kpo_entries"_qs, entry(2, 1, firstOf2025));
    const KpoEntry read = w.single<KpoEntry>(u"kpo_entries"_qs, id);
    QCOMPARE(read.entryDate, firstOf2025);
    QCOMPARE(read.entryDate.toIsoString(), u"2025-01-01T00:00:00.000"_qs);
    // The year must be worked out in local time. In a zone one hour ahead of UTC, midnight on 1
    // January 2025 is 23:00 on 31 December 2024 in UTC, so a year taken from the bare seconds
    // would be 2024 and the entry would collide with number 1 of that year.
    QCOMPARE(schema::kpoYearOfSeconds(read.entryDate.secondsSinceEpoch()), 2025);
    QCOMPARE(schema::kpoYearOfSeconds(lastOf2024.secondsSinceEpoch()), 2024);
    // Number 1 is taken in 2025 now, also on the year's last day.
    try {
        w.session->insert(u"kpo_entries"_qs, entry(3, 1, DateTime::local(2025, 12, 31)));
        QFAIL("a second number 1 of 2025 was accepted");
    } catch (const SqliteError &error) {
        // Makes sure that a constraint refused the row, not some other SQLite failure.
        QVERIFY(error.isConstraintViolation());
    }
    // No assertion is needed, as a refusal would throw and fail the test. Number 2 on the last day
    // of 2025 and number 1 on the first day of 2026 show that number and year count together.
    w.session->insert(u"kpo_entries"_qs, entry(4, 2, DateTime::local(2025, 12, 31)));
    w.session->insert(u"kpo_entries"_qs, entry(5, 1, DateTime::local(2026, 1, 1)));
}

KORVIK_TEST_GUILESS_MAIN(RowDatabaseTest)
#include "row_database_test.moc"
