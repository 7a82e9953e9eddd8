/*
 * Seeds one client's advances, final invoices and a pro-forma, then checks which advances are
 * offered for use, how replacing an invoice's applied advances changes its rows and audit trail,
 * and which requests are refused. Each test builds its own workspace database, fills it through
 * `writeAdvances` and addresses the documents by the ids that come back. The repository is called
 * asynchronously, so results and errors arrive through `waitForFuture`. Its effects are then read
 * back from the tables with plain SELECTs, independently of the repository. The amounts depend on
 * each other, so changing one in the seed shifts the expected values in the tests.
 */
#include "account_workspace_fixture.h"
#include "core/database/app_database.h"
#include "core/database/rows/invoice_advance_allocation.h"
#include "core/database/rows/invoice_audit_entry.h"
#include "core/errors/errors.h"
#include "document_rows.h"
#include "features/invoices/data/invoice_advance_repository.h"
#include "features/invoices/data/invoice_repository.h"
#include "task_wait.h"
#include "test_main.h"

using korvik::DateTime;
using korvik::database::Session;
using korvik::database::SqlRow;
using korvik::invoices::AdvanceApplication;
using korvik::invoices::AvailableAdvance;
using korvik::invoices::InvoiceAdvanceRepository;
using korvik::testing::DocumentRows;
using korvik::testing::write;
using korvik::testsupport::AccountWorkspaceFixture;
using korvik::testsupport::waitForFuture;

namespace {

// Advances of one client in RSD, the final invoice that applies them and the documents around.
struct Advances
{
    qint64 clientId = 0;
    qint64 finalInvoice = 0; // total 50,000, applies `partlyUsed` for 4,000
    // Stays a draft and serves as the target that must not take any advance.
    qint64 proforma = 0;     // of the same client
    qint64 partlyUsed = 0;   // 10,000, issued 01.02, also used for 3,000 by another invoice
    qint64 olderUnused = 0;  // 5,000, issued 01.01
    qint64 fullyUsed = 0;    // 2,000, all of it used by another invoice
    qint64 draft = 0;        // not yet paid
    qint64 otherClients = 0; // paid, another client
    qint64 inEuro = 0;       // paid, EUR
    // The "another invoice" of the notes above: it holds 3,000 of `partlyUsed` and all 2,000 of
    // `fullyUsed`.
    qint64 otherFinal = 0;
};

// Writes all documents and allocations in one unit of work and returns their ids. The tests take
// ids from the result instead of assuming them, because they are assigned during the insert.
Advances writeAdvances(korvik::database::AppDatabase &db)
{
    auto work = [](Session &s) {
        DocumentRows rows(s);
        rows.company();
        Advances a;
        a.clientId = rows.client(QStringLiteral("Klijent Jug"));
        const qint64 otherClient = rows.client(QStringLiteral("Klijent Sever"));
        // The defaults describe a usable advance, paid and in RSD, so a call spells out only what
        // makes its advance different. The number also forms the display number: 4 becomes
        // "AR-4/2025", the text the refusal messages are compared with.
        auto advance = [&](qint64 total, DateTime issued, qint64 number, qint64 client,
                           const QString &status = QStringLiteral("paid"),
                           const QString &currency = QStringLiteral("RSD")) {
            return rows.document({.kind = QStringLiteral("advance"),
                                  .status = status,
                                  .issued = issued,
                                  .totalMinor = total,
                                  .clientId = client,
                                  .currency = currency,
                                  .number = number,
                                  .displayNumber = QStringLiteral("AR-%1/2025").arg(number)});
        };
        // Inserted before `olderUnused` but issued a month later, so a list sorted by id instead
        // of issue date would come out in the wrong order.
        a.partlyUsed = advance(10000, DateTime::local(2025, 2, 1), 1, a.clientId);
        a.olderUnused = advance(5000, DateTime::local(2025, 1, 1), 2, a.clientId);
        a.fullyUsed = advance(2000, DateTime::local(2025, 1, 15), 3, a.clientId);
        // This advance and the next two each break a single condition: status here, then client,
        // then currency. If one of the filters were dropped, exactly one extra advance would show
        // up and point to it.
        a.draft = advance(7000, DateTime::local(2025, 1, 20), 4, a.clientId, QStringLiteral("draft"));
        a.otherClients = advance(7000, DateTime::local(2025, 1, 20), 5, otherClient);
        a.inEuro =
            advance(7000, DateTime::local(2025, 1, 20), 6, a.clientId, QStringLiteral("paid"), QStringLiteral("EUR"));
        // The two final invoices leave kind, status and currency to the defaults of
        // `DocumentRows`.
        a.finalInvoice = rows.document({.totalMinor = 50000, .clientId = a.clientId, .number = 1});
        a.otherFinal = rows.document({.totalMinor = 50000, .clientId = a.clientId, .number = 2});
        a.proforma = rows.document({.kind = QStringLiteral("proforma"),
                                    .status = QStringLiteral("draft"),
                                    .totalMinor = 50000,
                                    .clientId = a.clientId});
        // Together with the next row this uses 7,000 of 10,000. A new document therefore finds
        // 3,000 free, while `finalInvoice`, whose own 4,000 does not count against it, finds
        // 7,000.
        rows.allocation(a.finalInvoice, a.partlyUsed, 4000);
        rows.allocation(a.otherFinal, a.partlyUsed, 3000);
        // Uses the advance up to the last unit, 2,000 of 2,000, so it has to disappear from the
        // available list although it is paid.
        rows.allocation(a.otherFinal, a.fullyUsed, 2000);
        // A released use frees its amount again.
        const qint64 cancelled =
            rows.document({.status = QStringLiteral("cancelled"), .clientId = a.clientId, .number = 3});
        // Covers the whole 5,000 on purpose: if a released use still counted, nothing would be
        // left and `olderUnused` would drop out of the list. The last argument is the release
        // time.
        rows.allocation(cancelled, a.olderUnused, 5000, DateTime::local(2025, 3, 1));
        return a;
    };
    return write(db, std::move(work));
}

// The columns of an allocation row that the tests compare. The row's own id is not among them, so
// a comparison does not depend on whether a row was updated or written anew.
struct Allocation
{
    qint64 advanceInvoiceId;
    qint64 appliedMinor;
    // Seconds since the epoch, as stored; milliseconds are already gone.
    qint64 createdAt;
    // `QCOMPARE` on two lists needs the element type to be comparable.
    friend bool operator==(const Allocation &, const Allocation &) = default;
};

// Reads the allocations in id order, so that lists can be compared element by element. The query
// has no condition on release, so released rows would be returned as well.
QList<Allocation> allocationsOf(korvik::database::AppDatabase &db, qint64 finalInvoice)
{
    auto read = [finalInvoice](Session &s) {
        QList<Allocation> result;
        for (const SqlRow &row : s.rawSelect(QStringLiteral("SELECT * FROM invoice_advance_allocations WHERE "
                                                            "final_invoice_id = ? ORDER BY id"),
                                             {finalInvoice}))
            result.append({row.requireInteger(QStringLiteral("advance_invoice_id")),
                           row.requireInteger(QStringLiteral("applied_amount_minor")),
                           row.requireInteger(QStringLiteral("created_at"))});
        return result;
    };
    return waitForFuture(db.run(read));
}

// Returns the trail of one document in the order it was written, which lets the tests take
// `last()` as the newest entry.
QList<korvik::database::InvoiceAuditEntry> auditOf(korvik::database::AppDatabase &db, qint64 invoice)
{
    auto read = [invoice](Session &s) {
        QList<korvik::database::InvoiceAuditEntry> result;
        for (const SqlRow &row : s.rawSelect(
                 QStringLiteral("SELECT * FROM invoice_audit_entries WHERE invoice_id = ? ORDER BY id"), {invoice}))
            result.append(korvik::database::InvoiceAuditEntry::fromSqlRow(row));
        return result;
    };
    return waitForFuture(db.run(read));
}

// Loads the full invoice row that `replace` takes as its target. The id must exist, because the
// lookup result is dereferenced directly.
korvik::database::Invoice rowOf(korvik::database::AppDatabase &db, qint64 id)
{
    auto read = [id](Session &s) { return *korvik::invoices::InvoiceRepository::findById(s, id); };
    return waitForFuture(db.run(read));
}

// Stands for a seeded document in the test data. The data function runs before any database is
// filled, so real ids are not known there; `idOf` translates once `writeAdvances` has run.
enum class Pick { partlyUsed, olderUnused, draft, otherClients, inEuro, finalInvoice };

// One refused request: what is applied, to which target, and the exact user text expected in
// return.
struct Refusal
{
    // Each pair is an advance and the amount to apply, in minor units.
    QList<std::pair<Pick, qint64>> applications;
    bool ontoProforma = false;
    QString message;
    // Room under the document's total unless a case is about it.
    qint64 documentTotalMinor = 1'000'000;
};

// The switch handles each enumerator; the 0 after it is reached only by a value outside the enum.
qint64 idOf(const Advances &a, Pick pick)
{
    switch (pick) {
    case Pick::partlyUsed:
        return a.partlyUsed;
    case Pick::olderUnused:
        return a.olderUnused;
    case Pick::draft:
        return a.draft;
    case Pick::otherClients:
        return a.otherClients;
    case Pick::inEuro:
        return a.inEuro;
    case Pick::finalInvoice:
        return a.finalInvoice;
    }
    return 0;
}

} // namespace

// Lets Qt Test carry a `Refusal` through `addColumn` and `QFETCH`. The macro specializes a Qt
// template and so has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Refusal)

class InvoiceAdvanceRepositoryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void availableAreThePaidAdvancesWithSomethingLeft();
    void replaceKeepsCreationTimesAndAuditsChangedLists();
    // Qt Test finds the data function by its `_data` suffix, so the two names must be changed
    // together.
    void replaceRefusesBeforeWritingAnything_data();
    void replaceRefusesBeforeWritingAnything();
};

// Asks for the list three times from the same seed: for an existing invoice, for a new one, and in
// another currency.
void InvoiceAdvanceRepositoryTest::availableAreThePaidAdvancesWithSomethingLeft()
{
    AccountWorkspaceFixture workspace;
    auto db = workspace.database();
    const Advances a = writeAdvances(*db);
    InvoiceAdvanceRepository repository(db);

    // Passing the invoice id tells the repository whose own use to leave out, as when that invoice
    // is being edited.
    const QList<AvailableAdvance> forFinal =
        waitForFuture(repository.available(a.clientId, QStringLiteral("RSD"), a.finalInvoice));
    QCOMPARE(forFinal.size(), 2);
    // By issue date: the older advance first; its released use is free again.
    QCOMPARE(forFinal.at(0).advance.id, a.olderUnused);
    QCOMPARE(forFinal.at(0).usedMinor, qint64(0));
    // The final invoice's own use is left out, the other invoice's counts.
    QCOMPARE(forFinal.at(1).advance.id, a.partlyUsed);
    // Of the 7,000 used in total, the invoice's own 4,000 is left out, which leaves 3,000 used and
    // 10,000 - 3,000 = 7,000 free.
    QCOMPARE(forFinal.at(1).usedMinor, qint64(3000));
    QCOMPARE(forFinal.at(1).freeMinor(), qint64(7000));

    // Without an invoice no use is left out, so the same advance now counts 4,000 + 3,000 = 7,000
    // as used.
    const QList<AvailableAdvance> forNew =
        waitForFuture(repository.available(a.clientId, QStringLiteral("RSD"), std::nullopt));
    QCOMPARE(forNew.size(), 2);
    QCOMPARE(forNew.at(1).usedMinor, qint64(7000));

    const QList<AvailableAdvance> inEuro =
        waitForFuture(repository.available(a.clientId, QStringLiteral("EUR"), std::nullopt));
    QCOMPARE(inEuro.size(), 1);
    QCOMPARE(inEuro.first().advance.id, a.inEuro);
}

// Replaces the list three times: with changed content, with the same content, and with nothing.
// The audit trail must grow by one entry on the first and third call only.
void InvoiceAdvanceRepositoryTest::replaceKeepsCreationTimesAndAuditsChangedLists()
{
    AccountWorkspaceFixture workspace;
    auto db = workspace.database();
    const Advances a = writeAdvances(*db);
    InvoiceAdvanceRepository repository(db);
    // The 700 milliseconds are there to show that the audit entry keeps whole seconds.
    const DateTime now = DateTime::local(2025, 4, 2, 11, 30, 15, 700);
    const qint64 earlier = allocationsOf(*db, a.finalInvoice).first().createdAt;

    // Raises the existing use from 4,000 to 5,000, within the 7,000 free to this invoice, and adds
    // a second advance with 1,000 of its 5,000.
    const QList<AdvanceApplication> applications{{a.partlyUsed, 5000}, {a.olderUnused, 1000}};
    waitForFuture(repository.replace(rowOf(*db, a.finalInvoice), applications, now));
    // The advance that was already applied keeps its first creation time even though its amount
    // changed; the new one gets the time passed in.
    QCOMPARE(allocationsOf(*db, a.finalInvoice),
             (QList<Allocation>{{a.partlyUsed, 5000, earlier}, {a.olderUnused, 1000, now.secondsSinceEpoch()}}));
    QList<korvik::database::InvoiceAuditEntry> audit = auditOf(*db, a.finalInvoice);
    QCOMPARE(audit.size(), 1);
    QCOMPARE(audit.first().action, QStringLiteral("advance_allocations_changed"));
    // The trail stores each list as compact JSON of [advance id, amount] pairs, without creation
    // times.
    QCOMPARE(audit.first().oldValues, QStringLiteral("[[%1,4000]]").arg(a.partlyUsed));
    QCOMPARE(audit.first().newValues, QStringLiteral("[[%1,5000],[%2,1000]]").arg(a.partlyUsed).arg(a.olderUnused));
    QCOMPARE(audit.first().changedAt, DateTime::local(2025, 4, 2, 11, 30, 15));

    // The same list again changes nothing that the trail would record.
    waitForFuture(repository.replace(rowOf(*db, a.finalInvoice), applications, now.addSeconds(60)));
    QCOMPARE(auditOf(*db, a.finalInvoice).size(), 1);

    // An empty list is a valid request: it removes every application and is audited as "[]".
    waitForFuture(repository.replace(rowOf(*db, a.finalInvoice), {}, now.addSeconds(120)));
    QVERIFY(allocationsOf(*db, a.finalInvoice).isEmpty());
    audit = auditOf(*db, a.finalInvoice);
    QCOMPARE(audit.size(), 2);
    QCOMPARE(audit.last().newValues, QStringLiteral("[]"));
}

void InvoiceAdvanceRepositoryTest::replaceRefusesBeforeWritingAnything_data()
{
    QTest::addColumn<Refusal>("refusal");
    // The placeholder takes the display number, so the cases below also check that the message
    // names the right advance.
    const QString notAvailable = QStringLiteral("Avansni račun %1 nije raspoloživ za ovog klijenta i valutu.");
    QTest::newRow("amount below 1") << Refusal{
        {{Pick::partlyUsed, 0}}, false, QStringLiteral("Iznos iskorišćenog avansa mora biti veći od nule.")};
    // Both amounts together are far below what is free, so only the repetition can be the reason
    // for the refusal.
    QTest::newRow("same advance twice") << Refusal{{{Pick::partlyUsed, 100}, {Pick::partlyUsed, 100}},
                                                   false,
                                                   QStringLiteral("Isti avansni račun je izabran više puta.")};
    QTest::newRow("advance not paid") << Refusal{{{Pick::draft, 100}}, false, notAvailable.arg("AR-4/2025")};
    QTest::newRow("another client's advance")
        << Refusal{{{Pick::otherClients, 100}}, false, notAvailable.arg("AR-5/2025")};
    QTest::newRow("advance in another currency")
        << Refusal{{{Pick::inEuro, 100}}, false, notAvailable.arg("AR-6/2025")};
    QTest::newRow("a document that is no advance")
        << Refusal{{{Pick::finalInvoice, 100}}, false, notAvailable.arg("1/2025")};
    // One above the limit: 10,000 less the 3,000 used elsewhere leaves 7,000. The invoice's own
    // 4,000 is being replaced and does not lower it.
    QTest::newRow("more than is left of the advance") << Refusal{
        {{Pick::partlyUsed, 7001}}, false, QStringLiteral("Iznos avansa AR-1/2025 premašuje raspoloživi iznos.")};
    // Each amount is exactly what its advance has left, so both pass on their own; the sum,
    // 12,000, is one above the total of 11,999.
    QTest::newRow("advances above the document's total")
        << Refusal{{{Pick::partlyUsed, 7000}, {Pick::olderUnused, 5000}},
                   false,
                   QStringLiteral("Izabrani avansi premašuju iznos fakture."),
                   11999};
    QTest::newRow("onto a pro-forma") << Refusal{
        {{Pick::olderUnused, 100}}, true, QStringLiteral("Avansni račun može se primeniti samo na fakturu.")};
}

// Runs each refused request against a fresh workspace and checks the message as well as the
// untouched tables.
void InvoiceAdvanceRepositoryTest::replaceRefusesBeforeWritingAnything()
{
    QFETCH(Refusal, refusal);
    AccountWorkspaceFixture workspace;
    auto db = workspace.database();
    const Advances a = writeAdvances(*db);
    InvoiceAdvanceRepository repository(db);
    korvik::database::Invoice target = rowOf(*db, refusal.ontoProforma ? a.proforma : a.finalInvoice);
    // Changed only in this copy, not in the database. The stored total of 50,000 would admit
    // 12,000, so the case with 11,999 is refused only if `replace` goes by the row it is given.
    target.totalAmountMinor = refusal.documentTotalMinor;
    QList<AdvanceApplication> applications;
    for (const auto &[pick, amount] : refusal.applications)
        applications.append({idOf(a, pick), amount});
    // Taken before the call, because the expected rows differ by target: one allocation for the
    // final invoice, none for the pro-forma.
    const QList<Allocation> before = allocationsOf(*db, target.id);

    try {
        waitForFuture(repository.replace(target, applications, DateTime::local(2025, 4, 2)));
        // Reached only if nothing was thrown; without it an accepted request would go on to the
        // checks below instead of failing here.
        QFAIL("the applications were accepted");
    } catch (const korvik::Error &error) {
        QCOMPARE(error.message(), refusal.message);
        QVERIFY(error.isUserText());
    }
    // Nothing may be half written: the old allocations are all still there and the trail has no
    // entry.
    QCOMPARE(allocationsOf(*db, target.id), before);
    QVERIFY(auditOf(*db, target.id).isEmpty());
}

KORVIK_TEST_GUILESS_MAIN(InvoiceAdvanceRepositoryTest)
#include "invoice_advance_repository_test.moc"
