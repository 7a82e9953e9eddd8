/*
 * Checks how changes and events of an invoice are written to its audit trail and how the states
 * recorded there are built as JSON. Each database test creates a workspace with one document, does
 * its work inside a single `write` call, and returns what it saw for checking outside the session.
 * Changes carry a before and an after text and are skipped when both are equal, while events have
 * only an after text. The exact codes and the shape of the states matter, because they are what
 * the table keeps.
 */
#include "account_workspace_fixture.h"
#include "core/database/app_database.h"
#include "core/database/database_errors.h"
#include "core/database/rows/invoice_audit_entry.h"
#include "core/json/json.h"
#include "document_rows.h"
#include "features/invoices/data/invoice_audit_writer.h"
#include "task_wait.h"
#include "test_main.h"

using korvik::DateTime;
using korvik::database::InvoiceAuditEntry;
using korvik::database::Session;
using korvik::database::SqlRow;
using korvik::invoices::InvoiceAuditAction;
using korvik::invoices::InvoiceAuditWriter;
using korvik::testing::DocumentRows;
using korvik::testing::write;
using korvik::testsupport::AccountWorkspaceFixture;
using korvik::testsupport::waitForFuture;

namespace {

// Takes the open session, so a test can read the entries in the same unit of work that wrote them.
// It reads the whole table without filtering by document, which works because each workspace
// starts fresh.
QList<InvoiceAuditEntry> entries(Session &s)
{
    QList<InvoiceAuditEntry> result;
    for (const SqlRow &row : s.rawSelect(QStringLiteral("SELECT * FROM invoice_audit_entries ORDER BY id")))
        result.append(InvoiceAuditEntry::fromSqlRow(row));
    return result;
}

// Writes one document with a single item, so its state has a line to show and to change.
qint64 writeDocument(korvik::database::AppDatabase &db)
{
    auto work = [](Session &s) {
        DocumentRows rows(s);
        rows.company();
        const qint64 id = rows.document({.number = 7});
        rows.item(id, QStringLiteral("Konsultacije"), 0);
        return id;
    };
    return write(db, work);
}

} // namespace

class InvoiceAuditWriterTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void actionsAreStoredByTheirCodes_data();
    void actionsAreStoredByTheirCodes();
    void equalStatesWriteNoEntry();
    void documentStateLeavesOutOnlyTheUpdateTime();
    void paymentsStateIsInBookOrder();
    void eventsHaveNoBeforeState();
    void entryOfAMissingDocumentIsRefused();
};

// Pairs each action with its stored code and says whether it has a state before it. Most codes are
// in snake case but those beginning with "sef" are in camel case, so a code cannot be derived from
// its name by one rule.
void InvoiceAuditWriterTest::actionsAreStoredByTheirCodes_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("hasBeforeState");
    // The code doubles as the name of the test row. The action travels as an int, a type Qt Test
    // can hold without registration, and is cast back in the test.
    const auto row = [](InvoiceAuditAction action, const char *code, bool before) {
        QTest::newRow(code) << int(action) << QString::fromLatin1(code) << before;
    };
    row(InvoiceAuditAction::edited, "edited", true);
    row(InvoiceAuditAction::cancelled, "cancelled", true);
    row(InvoiceAuditAction::restoredFromCancelled, "restored_from_cancelled", true);
    row(InvoiceAuditAction::historicalNumberChanged, "historical_number_changed", true);
    row(InvoiceAuditAction::paymentDateEdited, "payment_date_edited", true);
    // The three rows with false record something that happened rather than a value that changed.
    row(InvoiceAuditAction::advanceIssued, "advance_issued", false);
    row(InvoiceAuditAction::paymentAdded, "payment_added", true);
    row(InvoiceAuditAction::paymentEdited, "payment_edited", true);
    row(InvoiceAuditAction::paymentDeleted, "payment_deleted", true);
    row(InvoiceAuditAction::advanceAllocationsChanged, "advance_allocations_changed", true);
    row(InvoiceAuditAction::sefSendAttempt, "sefSendAttempt", false);
    row(InvoiceAuditAction::sefSendDiagnostic, "sefSendDiagnostic", false);
    row(InvoiceAuditAction::sefValidationRejectionResolved, "sefValidationRejectionResolved", true);
}

void InvoiceAuditWriterTest::actionsAreStoredByTheirCodes()
{
    QFETCH(int, action);
    QFETCH(QString, code);
    QFETCH(bool, hasBeforeState);
    const InvoiceAuditAction value(static_cast<InvoiceAuditAction::Value>(action));
    QCOMPARE(value.code(), code);
    QCOMPARE(value.hasBeforeState(), hasBeforeState);
    // Equals the number of rows above, so an action added without a row here makes the test fail.
    QCOMPARE(InvoiceAuditAction::values().size(), 13);
}

// `recordChange` reports whether it wrote an entry. The two calls differ only in their after text
// and time, so the single row found must come from the second.
void InvoiceAuditWriterTest::equalStatesWriteNoEntry()
{
    AccountWorkspaceFixture workspace;
    auto db = workspace.database();
    const qint64 id = writeDocument(*db);
    auto work = [id](Session &s) {
        InvoiceAuditWriter audit(s);
        // Equal texts on both sides: the call returns false and leaves the table empty.
        const bool unchanged = audit.recordChange(id, InvoiceAuditAction::edited, QStringLiteral("{\"a\":1}"),
                                                  QStringLiteral("{\"a\":1}"), DateTime::local(2025, 4, 1));
        // Whole seconds are stored, as every date-time column holds them.
        const bool changed =
            audit.recordChange(id, InvoiceAuditAction::edited, QStringLiteral("{\"a\":1}"), QStringLiteral("{\"a\":2}"),
                               DateTime::local(2025, 4, 1, 9, 15, 30, 999));
        return std::make_tuple(unchanged, changed, entries(s));
    };
    const auto [unchanged, changed, written] = write(*db, work);
    QVERIFY(!unchanged);
    QVERIFY(changed);
    // One entry after two calls proves that the first wrote nothing, not merely that it returned
    // false.
    QCOMPARE(written.size(), 1);
    QCOMPARE(written.first().invoiceId, id);
    QCOMPARE(written.first().action, QStringLiteral("edited"));
    QCOMPARE(written.first().oldValues, QStringLiteral("{\"a\":1}"));
    QCOMPARE(written.first().newValues, QStringLiteral("{\"a\":2}"));
    QCOMPARE(written.first().changedAt, DateTime::local(2025, 4, 1, 9, 15, 30));
}

// Takes four snapshots of one document, changing one thing between each, and compares neighbours.
// What changes a snapshot is what a recorded edit can show.
void InvoiceAuditWriterTest::documentStateLeavesOutOnlyTheUpdateTime()
{
    AccountWorkspaceFixture workspace;
    auto db = workspace.database();
    const qint64 id = writeDocument(*db);
    auto work = [id](Session &s) {
        InvoiceAuditWriter audit(s);
        const QString before = audit.documentState(id);
        // Moves only the update time, by an hour. If it were part of the state, merely saving a
        // document again would look like an edit.
        s.execute(QStringLiteral("UPDATE invoices SET updated_at = updated_at + 3600 WHERE id = ?"), {id});
        const QString touched = audit.documentState(id);
        s.execute(QStringLiteral("UPDATE invoice_items SET description = 'Prevod' WHERE invoice_id = ?"), {id});
        const QString itemChanged = audit.documentState(id);
        // An allocation needs an advance to point to, so a second document is written first;
        // applying 500 of it must then show in the state of `id`.
        const qint64 advance = DocumentRows(s).document(
            {.kind = QStringLiteral("advance"), .status = QStringLiteral("paid"), .number = 1});
        DocumentRows(s).allocation(id, advance, 500);
        const QString advanceApplied = audit.documentState(id);
        return QStringList{before, touched, itemChanged, advanceApplied};
    };
    const QStringList states = write(*db, work);
    // The snapshots are compared as text, so this also requires the same document to be written
    // out the same way twice.
    QCOMPARE(states.at(1), states.at(0));
    QVERIFY(states.at(2) != states.at(1));
    QVERIFY(states.at(3) != states.at(2));

    const korvik::json::Json state = korvik::json::parse(states.at(3));
    // The keys come in the order they were added; sorted by name, `advanceAllocations` would come
    // first. A fixed order keeps the texts comparable.
    QCOMPARE(QStringList({QString::fromStdString(state.begin().key()),
                          QString::fromStdString(std::next(state.begin()).key()),
                          QString::fromStdString(std::next(state.begin(), 2).key())}),
             (QStringList{QStringLiteral("invoice"), QStringLiteral("items"), QStringLiteral("advanceAllocations")}));
    // Checks that the update time is really absent and that the creation time was not removed
    // along with it.
    QVERIFY(!state["invoice"].contains("updatedAt"));
    QVERIFY(state["invoice"].contains("createdAt"));
    QCOMPARE(state["invoice"]["id"].get<qint64>(), id);
    QCOMPARE(state["items"].size(), std::size_t(1));
    QCOMPARE(QString::fromStdString(state["items"][0]["description"].get<std::string>()), QStringLiteral("Prevod"));
    QCOMPARE(state["advanceAllocations"][0]["appliedAmountMinor"].get<qint64>(), qint64(500));
}

// Undated payments come first, then the dated ones from the earliest on.
void InvoiceAuditWriterTest::paymentsStateIsInBookOrder()
{
    AccountWorkspaceFixture workspace;
    auto db = workspace.database();
    const qint64 id = writeDocument(*db);
    auto work = [id](Session &s) {
        DocumentRows rows(s);
        // Written in the order late, undated, early, so neither insertion order nor its reverse
        // gives the expected list.
        const qint64 late = rows.payment(id, 300, DateTime::local(2025, 5, 2));
        const qint64 undated = rows.payment(id, 100, std::nullopt);
        const qint64 early = rows.payment(id, 200, DateTime::local(2025, 5, 1));
        // The ids are returned in the expected order, because they are known only inside this
        // work.
        return std::make_pair(QList<qint64>{undated, early, late}, InvoiceAuditWriter(s).paymentsState(id));
    };
    const auto [expected, text] = write(*db, work);
    const korvik::json::Json state = korvik::json::parse(text);
    QList<qint64> order;
    for (const auto &payment : state["payments"])
        order.append(payment["id"].get<qint64>());
    QCOMPARE(order, expected);
}

// `recordEvent` takes no before text; the entry then holds an empty JSON object, so the column
// still parses as JSON.
void InvoiceAuditWriterTest::eventsHaveNoBeforeState()
{
    AccountWorkspaceFixture workspace;
    auto db = workspace.database();
    const qint64 id = writeDocument(*db);
    auto work = [id](Session &s) {
        InvoiceAuditWriter(s).recordEvent(id, InvoiceAuditAction::advanceIssued, QStringLiteral("{\"b\":1}"),
                                          DateTime::local(2025, 4, 1));
        return entries(s);
    };
    const QList<InvoiceAuditEntry> written = write(*db, work);
    QCOMPARE(written.size(), 1);
    QCOMPARE(written.first().action, QStringLiteral("advance_issued"));
    QCOMPARE(written.first().oldValues, QStringLiteral("{}"));
}

// Neither writing nor reading accepts an id without a document, but they fail differently: the
// insert with a database error, the state with a `StateError`.
void InvoiceAuditWriterTest::entryOfAMissingDocumentIsRefused()
{
    AccountWorkspaceFixture workspace;
    auto db = workspace.database();
    writeDocument(*db);
    // The workspace holds one document, and 999 is not its id.
    auto work = [](Session &s) {
        InvoiceAuditWriter(s).recordEvent(999, InvoiceAuditAction::sefSendDiagnostic, QStringLiteral("{}"),
                                          DateTime::local(2025, 4, 1));
    };
    QVERIFY_THROWS_EXCEPTION(korvik::database::SqliteError, write(*db, work));
    auto state = [](Session &s) { return InvoiceAuditWriter(s).documentState(999); };
    QVERIFY_THROWS_EXCEPTION(korvik::StateError, write(*db, state));
}

KORVIK_TEST_GUILESS_MAIN(InvoiceAuditWriterTest)
#include "invoice_audit_writer_test.moc"
