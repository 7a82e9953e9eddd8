/*
 * Runs the invoice repository against a workspace database that each test creates and fills for
 * itself. One write transaction stores a full document and hands back its ids, and the tests then
 * compare what the repository returns with those ids and with hand-computed sums. Reads go two
 * ways, through futures from the worker and directly on a read-only session, and both must give
 * equal values. The watching tests depend on order: a write has to be followed by settling the
 * database before deliveries are counted, because they reach the test thread as posted events.
 */
#include "account_workspace_fixture.h"
#include "core/database/app_database.h"
#include "core/database/read_only_workspace.h"
#include "document_rows.h"
#include "features/invoices/data/invoice_list_follower.h"
#include "features/invoices/data/invoice_repository.h"
#include "features/invoices/domain/invoice_list_filter.h"
#include "task_wait.h"
#include "test_main.h"

#include <QCoreApplication>
#include <QTest>

#include <functional>

using korvik::DateTime;
using korvik::database::ReadOnlyWorkspace;
using korvik::database::Session;
using korvik::invoices::InvoiceDetails;
using korvik::invoices::InvoiceListFollower;
using korvik::invoices::InvoiceListItem;
using korvik::invoices::InvoiceRepository;
using korvik::testing::DocumentRows;
using korvik::testing::DocumentSpec;
using korvik::testing::write;
using korvik::testsupport::AccountWorkspaceFixture;
using korvik::testsupport::waitForFuture;

namespace {

// A final invoice with everything a document can carry, and the advance it uses.
struct FullDocument
{
    // Zero means not yet written; writeFullDocument replaces each id with the one its insert
    // returned.
    qint64 clientId = 0;
    qint64 advanceId = 0;
    qint64 releasedAdvanceId = 0;
    qint64 invoiceId = 0;
    // Ids by ascending sort order, which differs from the order of insertion.
    QList<qint64> itemsInOrder;
    // Ids by payment date, newest first; on one day the payment stored later comes first, and the
    // payment without a date is last.
    QList<qint64> paymentsLatestFirst;
    qint64 activeAllocationId = 0;
    // This allocation carries a release time, so its 4000 must stay out of the sums of paid
    // advances.
    qint64 releasedAllocationId = 0;
};

// Writes everything in one transaction and returns the ids by value. The status parameter lets the
// cancellation test use the same rows, so a difference in the details comes from the status alone.
FullDocument writeFullDocument(korvik::database::AppDatabase &db, const QString &status = QStringLiteral("sent"))
{
    // The status is captured as a copy, so the callable stays complete when it is moved into the
    // write and run there.
    auto work = [status](Session &s) {
        DocumentRows rows(s);
        FullDocument d;
        rows.company();
        d.clientId = rows.client(QStringLiteral("Klijent Jug d.o.o."), QStringLiteral("101202303"));
        // No display number is given here. The details test expects the number to be composed from
        // the sequence and the year of issue instead: 3 in 2025 reads AR-3/2025.
        d.advanceId = rows.document({.kind = QStringLiteral("advance"),
                                     .status = QStringLiteral("paid"),
                                     .issued = DateTime::local(2025, 2, 1),
                                     .totalMinor = 30000,
                                     .clientId = d.clientId,
                                     .number = 3});
        // The explicit display number covers the other case: it is shown as stored, AV-4, and
        // nothing is composed from the sequence.
        d.releasedAdvanceId = rows.document({.kind = QStringLiteral("advance"),
                                             .status = QStringLiteral("paid"),
                                             .issued = DateTime::local(2025, 2, 2),
                                             .totalMinor = 10000,
                                             .clientId = d.clientId,
                                             .number = 4,
                                             .displayNumber = QStringLiteral("AV-4")});
        // The client name is stored on the document as well as on the client row. The list test
        // relies on both places to tell a snapshot from the client's current name.
        d.invoiceId = rows.document({.status = status,
                                     .issued = DateTime::local(2025, 3, 5),
                                     .totalMinor = 90000,
                                     .clientId = d.clientId,
                                     .clientName = QStringLiteral("Klijent Jug d.o.o."),
                                     .number = 12});
        // Stored out of their order: the details read them by sort order.
        const qint64 second = rows.item(d.invoiceId, QStringLiteral("Izrada izveštaja"), 1, QStringLiteral("sat"));
        const qint64 third = rows.item(d.invoiceId, QStringLiteral("Putni troškovi"), 2);
        const qint64 first = rows.item(d.invoiceId, QStringLiteral("Konsultacije"), 0, QStringLiteral("sat"));
        d.itemsInOrder = {first, second, third};
        // Two payments share 10 March to fix the tie rule, and one has no date to fix its place at
        // the end. The amounts 5000, 1000, 2000 and 3000 add up to 11000, the sum the list test
        // expects.
        const qint64 early = rows.payment(d.invoiceId, 5000, DateTime::local(2025, 3, 10));
        const qint64 undated = rows.payment(d.invoiceId, 1000, std::nullopt);
        const qint64 latest = rows.payment(d.invoiceId, 2000, DateTime::local(2025, 3, 12));
        const qint64 sameDayLater = rows.payment(d.invoiceId, 3000, DateTime::local(2025, 3, 10));
        d.paymentsLatestFirst = {latest, sameDayLater, early, undated};
        rows.kpoEntry(d.invoiceId, 90000);
        // Uses 20000 of the advance's 30000, so a test can tell the allocated amount from the
        // advance's total.
        d.activeAllocationId = rows.allocation(d.invoiceId, d.advanceId, 20000);
        // The last argument is the release time. With it the allocation remains stored but is no
        // longer active.
        d.releasedAllocationId =
            rows.allocation(d.invoiceId, d.releasedAdvanceId, 4000, DateTime::local(2025, 3, 20, 9, 0));
        return d;
    };
    return write(db, std::move(work));
}

// Unwraps the details for tests that need them. The Qt Test check macros return from a void
// function and cannot be used here, so missing details end the whole run with qFatal; a test that
// expects no details has to call getDetails itself.
InvoiceDetails detailsOf(InvoiceRepository &repository, qint64 id)
{
    const auto details = waitForFuture(repository.getDetails(id));
    if (!details)
        qFatal("no details of %lld", id);
    return *details;
}

// Reduces rows to their ids in the order given, so one comparison checks both which rows came back
// and how they are sorted.
template <typename Row> QList<qint64> idsOf(const QList<Row> &rows)
{
    QList<qint64> ids;
    for (const Row &row : rows)
        ids.append(row.id);
    return ids;
}

// Waits until every request made so far has run and its deliveries have arrived: watch values
// are posted to this thread before the request that follows them completes.
void settle(korvik::database::AppDatabase &db)
{
    // The empty job queues behind the earlier requests, so its completion marks the point after
    // them. This makes it possible to assert that nothing was delivered, which a plain wait for a
    // new value could not show.
    auto nothing = [](Session &) {};
    waitForFuture(db.run(nothing));
    QCoreApplication::processEvents();
}

} // namespace

using ListWrite = std::function<void(Session &, const FullDocument &)>;
// Registers the callable with the meta-type system, so that a test table can hold it in a column
// and QFETCH can take it out. The macro has to stand outside every namespace.
Q_DECLARE_METATYPE(ListWrite)

class InvoiceRepositoryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void detailsThroughTheWorkerAndTheReadOnlyConnectionAreEqual();
    void detailsHoldEveryPartInItsOrder();
    void cancelledDocumentNamesItsReleasedAdvances();
    void advanceDetailsListItsActiveUses();
    void missingDocumentHasNoDetails();
    void withSefAttachmentsReplacesOnlyThePayloads();
    void listRowsCarryClientPaymentsAndAdvances();
    void listIsInTheInvoiceListsOrderAlsoOverReadOnly();
    void watchedListEmitsOncePerCommitAndNeverAfterRollback();
    // Qt Test calls the slot ending in _data first and then runs the slot of the same name once
    // for each row it added.
    void followedListReadsOnlyTheTouchedDocuments_data();
    void followedListReadsOnlyTheTouchedDocuments();
    void serviceUsagesNameEveryItemWithItsDocumentsUpdateTime();
};

void InvoiceRepositoryTest::detailsThroughTheWorkerAndTheReadOnlyConnectionAreEqual()
{
    AccountWorkspaceFixture workspace;
    auto db = workspace.database();
    const FullDocument d = writeFullDocument(*db);
    InvoiceRepository repository(db);
    const InvoiceDetails viaWorker = detailsOf(repository, d.invoiceId);

    // Opened after the write has returned its ids, on the same main file the worker uses, so both
    // connections look at the same stored rows.
    auto readOnly = ReadOnlyWorkspace::open(workspace.mainPath());
    // The static overload takes a session and returns its value directly, without a future.
    // Comparing it with the worker's result keeps the two entry points from drifting apart.
    const auto viaReadOnly = InvoiceRepository::getDetails(readOnly->session(), d.invoiceId);
    QVERIFY(viaReadOnly);
    QCOMPARE(*viaReadOnly, viaWorker);
    QCOMPARE(InvoiceRepository::findById(readOnly->session(), d.invoiceId),
             waitForFuture(repository.findById(d.invoiceId)));
}

void InvoiceRepositoryTest::detailsHoldEveryPartInItsOrder()
{
    AccountWorkspaceFixture workspace;
    auto db = workspace.database();
    const FullDocument d = writeFullDocument(*db);
    InvoiceRepository repository(db);
    const InvoiceDetails details = detailsOf(repository, d.invoiceId);

    QCOMPARE(details.invoice.id, d.invoiceId);
    QCOMPARE(details.company.name, QStringLiteral("Agencija Sever"));
    QVERIFY(details.client);
    QCOMPARE(details.client->id, d.clientId);
    // The items were inserted with sort orders 1, 2 and 0, so a read in insertion order would fail
    // here.
    QCOMPARE(idsOf(details.items), d.itemsInOrder);
    QCOMPARE(idsOf(details.payments), d.paymentsLatestFirst);
    QVERIFY(details.kpoEntry);
    QCOMPARE(details.kpoEntry->amountMinor, qint64(90000));
    // The document is sent, not cancelled, and its entry was written without being voided.
    QVERIFY(!details.kpoEntry->isVoided);
    QVERIFY(details.sefAttachments.isEmpty());
    // An issued document names only the advances it still applies.
    QCOMPARE(details.advanceReferences.size(), 1);
    QCOMPARE(details.advanceReferences.first().advance.id, d.advanceId);
    QCOMPARE(details.advanceReferences.first().allocation.id, d.activeAllocationId);
    QCOMPARE(details.advanceReferences.first().number(), QStringLiteral("AR-3/2025"));
    // Counts the 20000 allocated to this invoice, neither the advance's total of 30000 nor the
    // released 4000.
    QCOMPARE(details.advancePaidMinor(), qint64(20000));
    // Uses are listed on the advance's side, so a final invoice that applies an advance has
    // references and no uses.
    QVERIFY(details.advanceUses.isEmpty());
}

void InvoiceRepositoryTest::cancelledDocumentNamesItsReleasedAdvances()
{
    AccountWorkspaceFixture workspace;
    auto db = workspace.database();
    const FullDocument d = writeFullDocument(*db, QStringLiteral("cancelled"));
    InvoiceRepository repository(db);
    const InvoiceDetails details = detailsOf(repository, d.invoiceId);

    // Cancellation widens the list: the same two allocations that gave one reference on a sent
    // document give two here, with the released one after the active one.
    QCOMPARE(details.advanceReferences.size(), 2);
    QCOMPARE(details.advanceReferences.at(0).allocation.id, d.activeAllocationId);
    QCOMPARE(details.advanceReferences.at(1).allocation.id, d.releasedAllocationId);
    QVERIFY(details.advanceReferences.at(1).isReleased());
    QCOMPARE(details.advanceReferences.at(1).number(), QStringLiteral("AV-4"));
    // What is released no longer counts as paid.
    QCOMPARE(details.advancePaidMinor(), qint64(20000));
}

void InvoiceRepositoryTest::advanceDetailsListItsActiveUses()
{
    AccountWorkspaceFixture workspace;
    auto db = workspace.database();
    const FullDocument d = writeFullDocument(*db);
    // Adds two more users of the same advance: a sent document with an active 5000 and a cancelled
    // one whose 1000 was released. The reference to d is sound because write returns only after
    // the callable has run.
    auto moreUses = [&d](Session &s) {
        DocumentRows rows(s);
        const qint64 other = rows.document({.status = QStringLiteral("sent"), .clientId = d.clientId, .number = 13});
        rows.allocation(other, d.advanceId, 5000);
        const qint64 cancelled =
            rows.document({.status = QStringLiteral("cancelled"), .clientId = d.clientId, .number = 14});
        rows.allocation(cancelled, d.advanceId, 1000, DateTime::local(2025, 4, 1));
        return other;
    };
    const qint64 other = write(*db, std::move(moreUses));
    InvoiceRepository repository(db);
    const InvoiceDetails advance = detailsOf(repository, d.advanceId);

    QCOMPARE(advance.advanceUses.size(), 2);
    QCOMPARE(advance.advanceUses.at(0).finalInvoiceId, d.invoiceId);
    QCOMPARE(advance.advanceUses.at(1).finalInvoiceId, other);
    // 20000 from the full document plus 5000 from the new one; the released 1000 is neither listed
    // nor added.
    QCOMPARE(advance.advanceUsedMinor(), qint64(25000));
    QVERIFY(advance.advanceReferences.isEmpty());
}

void InvoiceRepositoryTest::missingDocumentHasNoDetails()
{
    AccountWorkspaceFixture workspace;
    auto db = workspace.database();
    writeFullDocument(*db);
    InvoiceRepository repository(db);
    // An unknown id gives an empty optional and no error. The future is awaited directly because
    // detailsOf would end the process on an empty result.
    QVERIFY(!waitForFuture(repository.getDetails(999)));
    QVERIFY(!waitForFuture(repository.findById(999)));
}

void InvoiceRepositoryTest::withSefAttachmentsReplacesOnlyThePayloads()
{
    AccountWorkspaceFixture workspace;
    auto db = workspace.database();
    const FullDocument d = writeFullDocument(*db);
    InvoiceRepository repository(db);
    const InvoiceDetails details = detailsOf(repository, d.invoiceId);

    // The 9 matches the length of the content below, eight characters and a line feed.
    const korvik::invoices::SefAttachmentPayload payload{{QStringLiteral("PDF-1"), QStringLiteral("ugovor.pdf"),
                                                          QStringLiteral("/tmp/ugovor.pdf"), 9,
                                                          QString(64, QLatin1Char('a'))},
                                                         QByteArrayLiteral("%PDF-1.7\n")};
    // The call returns a changed copy. The original is checked afterwards to show that it kept its
    // empty attachment list.
    const InvoiceDetails withPayloads = details.withSefAttachments({payload});
    QCOMPARE(withPayloads.sefAttachments, QList{payload});
    QVERIFY(details.sefAttachments.isEmpty());
    // Clearing the one field that may differ and comparing whole values covers every field that
    // takes part in equality, without naming them here.
    InvoiceDetails rest = withPayloads;
    rest.sefAttachments.clear();
    QCOMPARE(rest, details);
}

void InvoiceRepositoryTest::listRowsCarryClientPaymentsAndAdvances()
{
    AccountWorkspaceFixture workspace;
    auto db = workspace.database();
    const FullDocument d = writeFullDocument(*db);
    // Carries the new ids out of the write, whose callable can return just one value.
    struct Ids
    {
        qint64 renamedClient = 0;
        qint64 noClient = 0;
        qint64 blankSnapshot = 0;
    };
    auto more = [&d](Session &s) {
        DocumentRows rows(s);
        Ids ids;
        // The snapshot on the document names the client, not the client's current name.
        ids.renamedClient =
            rows.document({.clientId = d.clientId, .clientName = QStringLiteral("Stari naziv"), .number = 20});
        // Has no client, number, items, payments or allocations, which makes it the row for the
        // empty values checked below.
        ids.noClient = rows.document({.status = QStringLiteral("draft")});
        // Name and tax id consist of blanks, not of null, so the fallback to the client row must
        // test the trimmed text.
        ids.blankSnapshot = rows.document({.clientId = d.clientId,
                                           .clientName = QStringLiteral("  "),
                                           .clientTaxId = QStringLiteral(" "),
                                           .number = 21});
        return ids;
    };
    const Ids ids = write(*db, std::move(more));
    InvoiceRepository repository(db);
    // Order is tested separately; here the rows are looked up by id.
    QHash<qint64, InvoiceListItem> byId;
    for (const InvoiceListItem &item : waitForFuture(repository.getAll()))
        byId.insert(item.invoice.id, item);
    // The full document and its two advances, plus the three documents added above.
    QCOMPARE(byId.size(), 6);

    // QHash::value returns a default item for an id that is absent, so a missing row shows up as a
    // failed comparison below.
    const InvoiceListItem full = byId.value(d.invoiceId);
    QCOMPARE(full.clientName, QStringLiteral("Klijent Jug d.o.o."));
    QCOMPARE(full.clientTaxId, QStringLiteral("101202303"));
    QCOMPARE(full.clientMarket, QStringLiteral("domestic"));
    QCOMPARE(full.kpoEntryNumber, qint64(1));
    // This item was stored last but has sort order 0; first means first by sort order.
    QCOMPARE(full.firstItemDescription, QStringLiteral("Konsultacije"));
    QCOMPARE(full.paymentsSumMinor, qint64(11000));
    QCOMPARE(full.paymentCount, qint64(4));
    QCOMPARE(full.advancesPaidMinor, qint64(20000)); // the released allocation does not count
    // Payments of 11000 and active advances of 20000 together make 31000.
    QCOMPARE(full.settlement().paidMinor(), qint64(31000));

    QCOMPARE(byId.value(ids.renamedClient).clientName, QStringLiteral("Stari naziv"));
    const InvoiceListItem bare = byId.value(ids.noClient);
    // A document without a client gets this fixed text as its name, while its tax id and market
    // stay empty.
    QCOMPARE(bare.clientName, QStringLiteral("Bez klijenta"));
    QCOMPARE(bare.clientTaxId, std::nullopt);
    QCOMPARE(bare.clientMarket, std::nullopt);
    QCOMPARE(bare.kpoEntryNumber, std::nullopt);
    QCOMPARE(bare.firstItemDescription, QString());
    QCOMPARE(bare.paymentsSumMinor, std::nullopt); // no payment rows at all
    QCOMPARE(bare.paymentCount, qint64(0));
    // Without allocations the sum is zero, whereas the payment sum above is empty when there are
    // no payment rows.
    QCOMPARE(bare.advancesPaidMinor, qint64(0));
    // A blank snapshot falls back to the client row.
    QCOMPARE(byId.value(ids.blankSnapshot).clientName, QStringLiteral("Klijent Jug d.o.o."));
    QCOMPARE(byId.value(ids.blankSnapshot).clientTaxId, QStringLiteral("101202303"));
}

void InvoiceRepositoryTest::listIsInTheInvoiceListsOrderAlsoOverReadOnly()
{
    AccountWorkspaceFixture workspace;
    auto db = workspace.database();
    struct Ids
    {
        qint64 morningTen = 0;
        qint64 eveningTwo = 0;
        qint64 earlierDay = 0;
        qint64 laterDay = 0;
    };
    auto fill = [](Session &s) {
        DocumentRows rows(s);
        rows.company();
        Ids ids;
        // One day: the list orders by sequence, not by the time of day.
        ids.morningTen = rows.document({.issued = DateTime::local(2025, 3, 5, 8, 0), .number = 10});
        ids.eveningTwo = rows.document({.issued = DateTime::local(2025, 3, 5, 20, 0), .number = 2});
        // Has the highest sequence of the four but was issued the day before, so it must come
        // last: the day is compared before the sequence.
        ids.earlierDay = rows.document({.issued = DateTime::local(2025, 3, 4, 23, 0), .number = 30});
        ids.laterDay = rows.document({.issued = DateTime::local(2025, 3, 6), .number = 1});
        return ids;
    };
    const Ids ids = write(*db, fill);
    InvoiceRepository repository(db);
    const QList<InvoiceListItem> items = waitForFuture(repository.getAll());

    QList<qint64> order;
    for (const InvoiceListItem &item : items)
        order.append(item.invoice.id);
    // Days run from newest to oldest, 6, 5 and 4 March, and within 5 March sequence 10 comes
    // before 2 although it was issued twelve hours earlier.
    QCOMPARE(order, (QList<qint64>{ids.laterDay, ids.morningTen, ids.eveningTwo, ids.earlierDay}));
    // The filter that keeps all statuses must return the same rows in the same order, so the
    // query's order and the domain's order have to agree.
    QCOMPARE(items, korvik::invoices::filterInvoiceList(items, korvik::invoices::InvoiceStatusFilter::all));

    auto readOnly = ReadOnlyWorkspace::open(workspace.mainPath());
    QCOMPARE(InvoiceRepository::getAll(readOnly->session()), items);
}

void InvoiceRepositoryTest::watchedListEmitsOncePerCommitAndNeverAfterRollback()
{
    AccountWorkspaceFixture workspace;
    auto db = workspace.database();
    const FullDocument d = writeFullDocument(*db);
    InvoiceRepository repository(db);
    // Declared before the subscription, like the list of results, so both are destroyed after it.
    QObject context;
    QList<QList<InvoiceListItem>> lists;
    auto subscription =
        repository.watchAll(&context, [&lists](QList<InvoiceListItem> items) { lists.append(std::move(items)); });
    // The first list arrives without a write. This macro runs the event loop until it has been
    // delivered, which sets the baseline for the counts below.
    QTRY_COMPARE(lists.size(), 1);
    QCOMPARE(lists.last().size(), 3);

    auto addDocument = [](Session &s) { DocumentRows(s).document({.status = QStringLiteral("draft")}); };
    write(*db, addDocument);
    settle(*db);
    // The count is exact, so a second delivery for the same commit would fail as surely as a
    // missing one.
    QCOMPARE(lists.size(), 2);
    QCOMPARE(lists.last().size(), 4);

    // A transaction that fails after writing is rolled back and announces nothing.
    auto failing = [](Session &s) {
        DocumentRows(s).document({.status = QStringLiteral("draft")});
        throw korvik::StateError(QStringLiteral("Prekinuto."));
    };
    // The exception thrown inside the transaction comes back out of write on this thread, which
    // shows that the failure really happened before the silence is checked.
    QVERIFY_THROWS_EXCEPTION(korvik::StateError, write(*db, failing));
    settle(*db);
    QCOMPARE(lists.size(), 2);

    // A payment is part of the list; the company row is not.
    auto pay = [&d](Session &s) { DocumentRows(s).payment(d.invoiceId, 500, DateTime::local(2025, 4, 1)); };
    write(*db, pay);
    settle(*db);
    QCOMPARE(lists.size(), 3);
    const auto paid = std::find_if(lists.last().cbegin(), lists.last().cend(),
                                   [&d](const InvoiceListItem &item) { return item.invoice.id == d.invoiceId; });
    // The earlier 11000 plus the new 500.
    QCOMPARE(paid->paymentsSumMinor, qint64(11500));
    auto rename = [](Session &s) { s.execute(QStringLiteral("UPDATE companies SET name = 'Agencija Jug'")); };
    write(*db, rename);
    settle(*db);
    QCOMPARE(lists.size(), 3);

    // The same write that produced a value earlier is repeated after cancelling, so an unchanged
    // count is due to the cancelled subscription.
    subscription.cancel();
    write(*db, addDocument);
    settle(*db);
    QCOMPARE(lists.size(), 3);
}

// Each row is one kind of change that must alter the list. Together they touch the tables the list
// draws on, because the follower has to find the affected document from a changed row in each of
// them.
void InvoiceRepositoryTest::followedListReadsOnlyTheTouchedDocuments_data()
{
    QTest::addColumn<ListWrite>("change");
    // There is no earlier row for this document, so the follower has to add an entry, not just
    // replace one.
    QTest::newRow("new document") << ListWrite(
        [](Session &s, const FullDocument &) { DocumentRows(s).document({.status = QStringLiteral("draft")}); });
    QTest::newRow("document row") << ListWrite([](Session &s, const FullDocument &d) {
        s.execute(QStringLiteral("UPDATE invoices SET status = 'paid' WHERE id = ?"), {d.invoiceId});
    });
    // The allocation is removed first so that no row still refers to the document when it goes.
    // The follower must then drop the entry from its list.
    QTest::newRow("document deleted") << ListWrite([](Session &s, const FullDocument &d) {
        s.execute(QStringLiteral("DELETE FROM invoice_advance_allocations WHERE advance_invoice_id = ?"),
                  {d.releasedAdvanceId});
        s.execute(QStringLiteral("DELETE FROM invoices WHERE id = ?"), {d.releasedAdvanceId});
    });
    QTest::newRow("payment added") << ListWrite([](Session &s, const FullDocument &d) {
        DocumentRows(s).payment(d.invoiceId, 500, DateTime::local(2025, 4, 1));
    });
    // Removes the payment of 2000, leaving 9000. The deleted row can no longer be queried for its
    // document.
    QTest::newRow("payment deleted") << ListWrite([](Session &s, const FullDocument &d) {
        s.execute(QStringLiteral("DELETE FROM payments WHERE id = ?"), {d.paymentsLatestFirst.first()});
    });
    // The list shows the description of the first item, so the one with sort order 1 takes its
    // place.
    QTest::newRow("first item deleted") << ListWrite([](Session &s, const FullDocument &d) {
        s.execute(QStringLiteral("DELETE FROM invoice_items WHERE id = ?"), {d.itemsInOrder.first()});
    });
    // One changed row affects two documents: the invoice loses its first item and the advance
    // gains it. Reading just the new owner would leave the invoice's entry stale.
    QTest::newRow("item moved to another document") << ListWrite([](Session &s, const FullDocument &d) {
        s.execute(QStringLiteral("UPDATE invoice_items SET invoice_id = ? WHERE id = ?"),
                  {d.advanceId, d.itemsInOrder.first()});
    });
    QTest::newRow("turnover-book entry deleted") << ListWrite([](Session &s, const FullDocument &d) {
        s.execute(QStringLiteral("DELETE FROM kpo_entries WHERE invoice_id = ?"), {d.invoiceId});
    });
    // A release time, whatever its value, makes the allocation inactive and takes its 20000 out of
    // the paid advances.
    QTest::newRow("advance released") << ListWrite([](Session &s, const FullDocument &d) {
        s.execute(QStringLiteral("UPDATE invoice_advance_allocations SET released_at = 1 WHERE id = ?"),
                  {d.activeAllocationId});
    });
    // Changes the client's tax id and clears the one stored on the invoice, so the list must fall
    // back to the client row and show the new value.
    QTest::newRow("client renamed") << ListWrite([](Session &s, const FullDocument &d) {
        s.execute(QStringLiteral("UPDATE clients SET tax_id = '999888777' WHERE id = ?"), {d.clientId});
        s.execute(QStringLiteral("UPDATE invoices SET client_tax_id = NULL WHERE id = ?"), {d.invoiceId});
    });
}

void InvoiceRepositoryTest::followedListReadsOnlyTheTouchedDocuments()
{
    QFETCH(ListWrite, change);
    AccountWorkspaceFixture workspace;
    auto db = workspace.database();
    const FullDocument d = writeFullDocument(*db);
    // Keeps its list between runs, so the same follower must serve every run of the query; the
    // shared pointer keeps it alive as long as the query holds it.
    auto follower = std::make_shared<InvoiceListFollower>();
    QList<QList<InvoiceListItem>> lists;
    QList<bool> full;
    QObject context;
    // Passes the row changes on and reads the full-run flag within the same run. The braces
    // evaluate from left to right, so the flag belongs to the list beside it.
    auto query = [follower](Session &s, const korvik::database::RowChanges *changes) {
        return std::pair{follower->follow(s, changes), follower->lastRunWasFull()};
    };
    auto subscription = db->watchChanges(&context, query, [&](const std::pair<QList<InvoiceListItem>, bool> &value) {
        lists.append(value.first);
        full.append(value.second);
    });
    settle(*db);
    QCOMPARE(lists.size(), 1);

    write(*db, [&d, change](Session &s) { change(s, d); });
    settle(*db);
    QCOMPARE(lists.size(), 2);
    // The first run has nothing to build on and reads everything; the second must manage with the
    // changed rows.
    QCOMPARE(full, (QList<bool>{true, false}));
    InvoiceRepository repository(db);
    const QList<InvoiceListItem> expected = waitForFuture(repository.getAll());
    // A fresh full read is the reference: the partly updated list must equal it in content and
    // order.
    QCOMPARE(lists.last(), expected);
    // Guards the test itself. A change that left the list as it was would pass the comparison
    // above even if the follower ignored it.
    QVERIFY(lists.last() != lists.first());

    // The same change rolled back: no value, and what the follower keeps is still right.
    auto rolledBack = [&d, change](Session &s) {
        change(s, d);
        throw korvik::StateError(QStringLiteral("Prekinuto."));
    };
    QVERIFY_THROWS_EXCEPTION(korvik::StateError, write(*db, rolledBack));
    settle(*db);
    QCOMPARE(lists.size(), 2);
    // Commits a small change to the advance to start one more partial run. Entries not read again
    // come from what the follower kept, so remains of the rolled-back change would show in the
    // comparison below.
    auto touch = [&d](Session &s) {
        s.execute(QStringLiteral("UPDATE invoices SET note = 'x' WHERE id = ?"), {d.advanceId});
    };
    write(*db, touch);
    settle(*db);
    QCOMPARE(lists.size(), 3);
    QCOMPARE(full.last(), false);
    QCOMPARE(lists.last(), waitForFuture(repository.getAll()));
}

void InvoiceRepositoryTest::serviceUsagesNameEveryItemWithItsDocumentsUpdateTime()
{
    AccountWorkspaceFixture workspace;
    auto db = workspace.database();
    // A draft and a cancelled document are used because items of both count as usages. One item
    // has a unit and the other has none.
    auto fill = [](Session &s) {
        DocumentRows rows(s);
        rows.company();
        const qint64 draft = rows.document({.status = QStringLiteral("draft"), .issued = DateTime::local(2025, 1, 9)});
        const qint64 cancelled =
            rows.document({.status = QStringLiteral("cancelled"), .issued = DateTime::local(2025, 2, 3), .number = 4});
        rows.item(draft, QStringLiteral("Konsultacije"), 0, QStringLiteral("sat"));
        rows.item(cancelled, QStringLiteral("Prevod"), 0);
    };
    write(*db, fill);
    InvoiceRepository repository(db);
    QList<korvik::invoices::ServiceUsage> usages = waitForFuture(repository.serviceUsages());
    // Sorting by description makes the comparison independent of the order in which the usages are
    // returned.
    std::sort(usages.begin(), usages.end(), [](const auto &a, const auto &b) { return a.description < b.description; });
    // The expected times are the issue dates given to the rows above, and the item without a unit
    // yields an empty one.
    QCOMPARE(usages, (QList<korvik::invoices::ServiceUsage>{
                         {QStringLiteral("Konsultacije"), DateTime::local(2025, 1, 9), QStringLiteral("sat")},
                         {QStringLiteral("Prevod"), DateTime::local(2025, 2, 3), std::nullopt}}));
}

// The generated code included below is needed because a class with Q_OBJECT is defined in this
// source file and not in a header.
KORVIK_TEST_GUILESS_MAIN(InvoiceRepositoryTest)
#include "invoice_repository_test.moc"
