#include "features/invoices/application/sef/sef_connection_verifier.h"
#include "features/invoices/domain/sef_read_failure.h"
#include "features/settings/domain/sef_agency_configuration.h"
#include "sef_standin/sef_read_fixture.h"
#include "test_main.h"

using korvik::invoices::SefConnectionException;
using korvik::invoices::SefConnectionVerifier;
using korvik::invoices::SefEnvironment;
using korvik::invoices::SefReadException;
using korvik::invoices::SefReadFailure;
using korvik::invoices::SefReadRetry;
using korvik::testsupport::SefReadFixture;
using korvik::testsupport::SefStandIn;
using korvik::testsupport::waitForTask;
using std::chrono::milliseconds;

namespace {

// Expected when a document could be read but its tax ids do not come down to the agency's PIB
// alone.
const QString mismatch =
    QStringLiteral("SEF API ključ ne pripada PIB-u aktivne agencije. Proverite ključ i izabrano okruženje.");
// Expected when a document gives no single party to compare with, which is kept apart from a wrong
// PIB.
const QString unreadable = QStringLiteral("SEF dokument nije moguće proveriti. Povezivanje nije potvrđeno.");
// Expected when no document could be read at all: the key works, but nothing proves whose it is.
const QString noDocument =
    QStringLiteral("SEF pristup radi, ali nema dostupnih dokumenata za potvrdu PIB-a agencije. Povezivanje još nije "
                   "potvrđeno. Pokušajte ponovo kada dokument bude dostupan na SEF-u.");
const QByteArray idsPath = "/api/publicApi/sales-invoice/ids";
const QByteArray xmlPath = "/api/publicApi/sales-invoice/xml";
// The id list and the XML paths begin with this one, so the status counts below rely on count()
// matching the whole path.
const QByteArray statusPath = "/api/publicApi/sales-invoice";

// Wraps each id in a tax scheme of its own. An empty list gives a party without any scheme, which
// the row "no CompanyID in a tax scheme" uses.
QByteArray party(const char *role, const QStringList &companyIds)
{
    QByteArray schemes;
    for (const QString &id : companyIds)
        schemes += "<cac:PartyTaxScheme><cbc:CompanyID>" + id.toUtf8() + "</cbc:CompanyID></cac:PartyTaxScheme>";
    return QByteArray("<cac:") + role + "><cac:Party>" + schemes + "</cac:Party></cac:" + role + ">";
}

// Declares the cac and cbc prefixes on the root element; the fragments from party() use them and
// are not well-formed XML with namespaces on their own.
QByteArray invoice(const QByteArray &parties)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<Invoice xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\" "
           "xmlns:cac=\"urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2\" "
           "xmlns:cbc=\"urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2\">" +
           parties + "</Invoice>";
}

// A UBL invoice whose supplier (sales side) or customer (purchase side) has these tax ids; the
// other party is someone else.
QByteArray ubl(const QStringList &agencyIds, bool purchaseSide = false)
{
    // The agency is the customer on a purchase and the supplier on a sale, so the flag swaps the
    // two roles.
    const QByteArray agency = party(purchaseSide ? "AccountingCustomerParty" : "AccountingSupplierParty", agencyIds);
    const QByteArray other =
        party(purchaseSide ? "AccountingSupplierParty" : "AccountingCustomerParty", {"RS999999999"});
    return invoice(agency + other);
}

// The list is JSON text inserted unchanged, such as "[7,8]", and not a list of numbers to be
// formatted.
SefStandIn::Answer ids(const QByteArray &list)
{
    SefStandIn::Answer answer;
    answer.body = "{\"SalesInvoiceIds\":" + list + "}";
    return answer;
}

// Stands in for the clock: a requested wait is noted and ends at once. The retry object keeps a
// pointer to this struct, so the struct must outlive the verifier that uses it.
struct Recorded
{
    QList<milliseconds> waits;
    SefReadRetry retry()
    {
        return SefReadRetry([this](milliseconds duration) -> QCoro::Task<> {
            waits.append(duration);
            co_return;
        });
    }
};

// One case of the table: what the server holds, and the error and request counts expected. Rows
// fill it by position, so changing the order of the fields means changing the rows as well.
struct VerifierRow
{
    QMap<qint64, SefStandIn::SalesDocument> sales;
    QMap<qint64, SefStandIn::PurchaseDocument> purchases;
    // One-shot answers of the sales id list, in request order.
    QList<QByteArray> salesLists;
    // Empty: the check passes.
    QString error;
    // Counts XML reads on the sales side; the test itself adds the one read expected when a row
    // has a purchase.
    qsizetype xmlReads = 0;
    // Is 1 in the rows that pass through a sales document and 0 in the others, since a mismatch
    // ends the check before the status is read.
    qsizetype statusReads = 0;
};

SefStandIn::SalesDocument sale(QByteArray xml, QString status = QStringLiteral("Approved"))
{
    return {900, std::move(status), std::move(xml)};
}

} // namespace

// QTest::addColumn and QFETCH need the type registered, and the macro has to stand outside the
// namespace.
Q_DECLARE_METATYPE(VerifierRow)

class SefConnectionVerifierTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void provesTheKeyOrLeavesItUnverified_data();
    void provesTheKeyOrLeavesItUnverified();
    void readsAtMostThreeNewIdsPerStatusPaced();
    void stopsWhenTheSettingsChangeOrTheGuardFails();
    void passesReadFailuresOnAndNeedsAKey();
};

void SefConnectionVerifierTest::provesTheKeyOrLeavesItUnverified_data()
{
    QTest::addColumn<VerifierRow>("row");
    // Both spellings must reduce to 101134702: the RS prefix and the outer spaces are dropped, so
    // the two ids count as one PIB.
    QTest::newRow("PIB with and without RS")
        << VerifierRow{{{1, sale(ubl({"RS101134702", " 101134702 "}))}}, {}, {}, {}, 1, 1};
    // One of the two ids is the agency's own, yet a second, different PIB is enough to refuse the
    // key.
    QTest::newRow("two different PIBs") << VerifierRow{
        {{1, sale(ubl({"101134702", "101134703"}))}}, {}, {}, mismatch, 1, 0};
    QTest::newRow("another agency's PIB") << VerifierRow{{{1, sale(ubl({"RS999999999"}))}}, {}, {}, mismatch, 1, 0};
    // A supplier without any id counts as a mismatch, not as an unreadable document.
    QTest::newRow("no CompanyID in a tax scheme") << VerifierRow{{{1, sale(ubl({}))}}, {}, {}, mismatch, 1, 0};
    // The prefix is matched by case, so "rs101134702" stays whole and differs from the PIB.
    QTest::newRow("lower-case rs is no prefix")
        << VerifierRow{{{1, sale(ubl({"rs101134702"}))}}, {}, {}, mismatch, 1, 0};
    // The sales read refuses it itself; the purchase read hands it over as received.
    QTest::newRow("sales document not XML")
        << VerifierRow{{{1, sale("<Invoice>")}}, {}, {}, SefReadFailure(SefReadFailure::unexpected).text(), 1, 0};
    QTest::newRow("purchase document not XML")
        << VerifierRow{{}, {{31, {QStringLiteral("New"), "<Invoice>"}}}, {}, unreadable, 0, 0};
    // The agency's PIB is present, but under the customer, and on a sale that must not stand in
    // for the missing supplier.
    QTest::newRow("no supplier") << VerifierRow{
        {{1, sale(invoice(party("AccountingCustomerParty", {"101134702"})))}}, {}, {}, unreadable, 1, 0};
    // Two suppliers are refused even though both carry the right PIB, because the document must
    // name exactly one.
    QTest::newRow("two suppliers") << VerifierRow{{{1, sale(invoice(party("AccountingSupplierParty", {"101134702"}) +
                                                                    party("AccountingSupplierParty", {"101134702"})))}},
                                                  {},
                                                  {},
                                                  unreadable,
                                                  1,
                                                  0};
    // Only the namespace URI changes while the cac prefix stays, so this fails if elements are
    // matched by prefix.
    QTest::newRow("a supplier in another namespace")
        << VerifierRow{{{1, sale(QByteArray(invoice(party("AccountingSupplierParty", {"101134702"})))
                                     .replace("CommonAggregateComponents-2", "CommonAggregateComponents-3"))}},
                       {},
                       {},
                       unreadable,
                       1,
                       0};
    // Both lists name document 5, which the server does not hold. One XML read shows that the id
    // is remembered even though nothing was found.
    QTest::newRow("an id under two statuses is read once") << VerifierRow{{}, {}, {"[5]", "[5]"}, noDocument, 1, 0};
    // Document 7 is missing and 8 proves the PIB, which makes two XML reads and one status read.
    QTest::newRow("a document not found is skipped")
        << VerifierRow{{{8, sale(ubl({"101134702"}))}}, {}, {"[7,8]"}, {}, 2, 1};
    QTest::newRow("a purchase document alone")
        << VerifierRow{{}, {{31, {QStringLiteral("Seen"), ubl({"RS101134702"}, true)}}}, {}, {}, 0, 0};
    // The agency appears as supplier, so the customer compared on a purchase is RS999999999 and
    // the check fails.
    QTest::newRow("a purchase document naming the agency as supplier")
        << VerifierRow{{}, {{31, {QStringLiteral("Seen"), ubl({"101134702"}, false)}}}, {}, mismatch, 0, 0};
    QTest::newRow("nothing on either side") << VerifierRow{{}, {}, {}, noDocument, 0, 0};
}

void SefConnectionVerifierTest::provesTheKeyOrLeavesItUnverified()
{
    QFETCH(VerifierRow, row);
    SefReadFixture fixture;
    fixture.storeKey("stand-in-key-7f3a");
    fixture.standIn.sales = row.sales;
    fixture.standIn.purchases = row.purchases;
    // Scripted answers are used up in request order, one for each list request.
    for (const QByteArray &list : row.salesLists)
        fixture.standIn.script(idsPath, ids(list));
    const bool passes = row.error.isEmpty();
    // A failing check must take away a mark that was there before.
    if (!passes)
        waitForTask(fixture.repository->recordConnectionVerification(fixture.company, SefEnvironment::demo,
                                                                     QStringLiteral("stand-in-key-7f3a")));

    // Declared before the verifier so that it is destroyed after it.
    Recorded recorded;
    SefConnectionVerifier verifier(fixture.repository, fixture.exchange, recorded.retry());
    QString error;
    // Catching the common base lets one row expect a connection error and another a read failure,
    // both compared by message.
    try {
        waitForTask(verifier.verifyAccess(fixture.company, {}));
    } catch (const korvik::Error &failure) {
        error = failure.message();
    }
    QCOMPARE(error, row.error);
    // Each row with a purchase expects exactly one purchase read on top of its sales reads; "a
    // purchase document alone" gives 0 + 1.
    QCOMPARE(fixture.standIn.count(xmlPath) + fixture.standIn.count("/api/publicApi/purchase-invoice/xml"),
             row.xmlReads + (row.purchases.isEmpty() ? 0 : 1));
    QCOMPARE(fixture.standIn.count(statusPath), row.statusReads);

    // Keyring and preferences: the mark only after a pass, SEF switched on by it.
    const auto configuration = waitForTask(fixture.repository->read(fixture.company));
    QCOMPARE(configuration.verified, passes);
    // Holds in the failing rows too: losing the mark must not switch SEF off.
    QCOMPARE(configuration.enabled, true);
    QCOMPARE(waitForTask(fixture.credentials->read(QStringLiteral("sef_agency_1_demo_verified"))).has_value(), passes);
    // A failed check takes away the mark but must leave the stored key as it was.
    QCOMPARE(waitForTask(fixture.credentials->read(QStringLiteral("sef_agency_1_demo_api_key"))),
             std::optional<QString>(QStringLiteral("stand-in-key-7f3a")));
    QCOMPARE(fixture.preferences->getBool(QStringLiteral("sef_agency_1_enabled")), std::optional<bool>(true));
}

void SefConnectionVerifierTest::readsAtMostThreeNewIdsPerStatusPaced()
{
    SefReadFixture fixture;
    fixture.storeKey("stand-in-key-7f3a");
    // Approved lists five ids SEF does not find, Sent two of them again and one more.
    fixture.standIn.script(idsPath, ids("[1,2,3,4,5]"));
    fixture.standIn.script(idsPath, ids("[1,4,6]"));
    Recorded recorded;
    SefConnectionVerifier verifier(fixture.repository, fixture.exchange, recorded.retry());
    QVERIFY_THROWS_EXCEPTION(SefConnectionException, waitForTask(verifier.verifyAccess(fixture.company, {})));

    QList<QByteArray> documents;
    for (const auto &request : fixture.standIn.log()) {
        if (request.path == xmlPath)
            documents.append(request.query.first().second.toUtf8());
    }
    // The first list gives 1, 2 and 3 and stops at the limit. In the second, 1 has been read
    // already, so 4 and 6 follow; 5 is not reached.
    QCOMPARE(documents, (QList<QByteArray>{"1", "2", "3", "4", "6"}));
    // 14 sales and 6 purchase lists, five documents: the first call at once, 2.5 s before each other.
    QCOMPARE(fixture.standIn.log().size(), 25);
    QCOMPARE(recorded.waits, QList<milliseconds>(24, SefConnectionVerifier::pace));
}

void SefConnectionVerifierTest::stopsWhenTheSettingsChangeOrTheGuardFails()
{
    SefReadFixture fixture;
    fixture.storeKey("stand-in-key-7f3a");
    // This document would pass, so only the guard can make the check fail.
    fixture.standIn.sales.insert(1, sale(ubl({"101134702"})));
    Recorded recorded;
    int guarded = 0;
    // The key is replaced in another screen after the first read.
    SefConnectionVerifier::Guard replacing = [&guarded, &fixture]() -> QCoro::Task<> {
        // The guard runs more than once during a check, and the counter picks its second run for
        // the change of key.
        if (++guarded == 2)
            co_await fixture.repository->saveApiKey(fixture.company, QStringLiteral("another-key"));
    };
    SefConnectionVerifier verifier(fixture.repository, fixture.exchange, recorded.retry());
    try {
        waitForTask(verifier.verifyAccess(fixture.company, replacing));
        QFAIL("a changed key passed");
    } catch (const SefConnectionException &failure) {
        QCOMPARE(failure.message(),
                 QStringLiteral("SEF podešavanja su promenjena tokom povezivanja. Pokušajte ponovo."));
    }
    // The check stops right after the change, before a second request goes out with settings that
    // no longer hold.
    QCOMPARE(fixture.standIn.log().size(), 1);
    QVERIFY(!waitForTask(fixture.repository->read(fixture.company)).verified);

    // Puts the first key back so that the next check does not fail because of the replaced one.
    fixture.storeKey("stand-in-key-7f3a");
    SefConnectionVerifier::Guard refusing = []() -> QCoro::Task<> {
        throw korvik::StateError(QStringLiteral("Nalog nije prijavljen."));
        co_return;
    };
    SefConnectionVerifier second(fixture.repository, fixture.exchange, recorded.retry());
    QVERIFY_THROWS_EXCEPTION(korvik::StateError, waitForTask(second.verifyAccess(fixture.company, refusing)));
    // The count has not moved since the first check, so the guard is asked before any request, and
    // its own exception reaches the caller unchanged.
    QCOMPARE(fixture.standIn.log().size(), 1);
}

void SefConnectionVerifierTest::passesReadFailuresOnAndNeedsAKey()
{
    SefReadFixture fixture;
    Recorded recorded;
    // No key has been stored in this fixture yet, so the check must end before it contacts the
    // server, as the empty log shows.
    SefConnectionVerifier verifier(fixture.repository, fixture.exchange, recorded.retry());
    try {
        waitForTask(verifier.verifyAccess(fixture.company, {}));
        QFAIL("a check without a key passed");
    } catch (const SefConnectionException &failure) {
        QCOMPARE(failure.message(), QStringLiteral("Unesite SEF API ključ i PIB aktivne agencije."));
    }
    QVERIFY(fixture.standIn.log().isEmpty());

    // A key SEF does not know: its 401 reaches the caller.
    fixture.storeKey("not-the-stand-in-key");
    SefConnectionVerifier second(fixture.repository, fixture.exchange, recorded.retry());
    try {
        waitForTask(second.verifyAccess(fixture.company, {}));
        QFAIL("a refused key passed");
    } catch (const SefReadException &failure) {
        // Only SefReadException is caught here, so a refusal rewrapped as a connection error would
        // escape and fail the test.
        QCOMPARE(failure.failure(), SefReadFailure::unauthorized);
    }
}

KORVIK_TEST_GUILESS_MAIN(SefConnectionVerifierTest)
#include "sef_connection_verifier_test.moc"
