#include "core/errors/errors.h"
#include "features/invoices/domain/sef_read_failure.h"
#include "sef_standin/sef_read_fixture.h"
#include "test_main.h"

using korvik::ArgumentError;
using korvik::invoices::SefReadException;
using korvik::invoices::SefReadFailure;
using korvik::invoices::SefStatusDetails;
using korvik::testsupport::SefReadFixture;
using korvik::testsupport::SefStandIn;
using korvik::testsupport::waitForTask;
using Answer = SefStandIn::Answer;

namespace {

// The same constants serve for scripting answers and for checking logged requests, so both refer
// to one path.
const QByteArray statusPath = "/api/publicApi/sales-invoice";
const QByteArray idsPath = "/api/publicApi/sales-invoice/ids";
const QByteArray pdfPath = "/api/publicApi/sales-invoice/pdf";
// The largest id list the client accepts, in bytes: 1048576 are still read, and one more is
// refused as too large.
constexpr qint64 idCap = 1024 * 1024;

// The failure of a read, or nothing when it succeeded.
template <typename T> std::optional<SefReadException> failureOf(QCoro::Task<T> task)
{
    // A successful result is discarded. Other exception types, such as ArgumentError for a bad
    // argument, are not caught and reach the caller.
    try {
        waitForTask(std::move(task));
    } catch (const SefReadException &failure) {
        return failure;
    }
    return std::nullopt;
}

// The body is sent as given and is not checked, so malformed JSON and even XML can be served
// through this helper.
Answer json(QByteArray body, int status = 200)
{
    Answer answer;
    answer.status = status;
    answer.body = std::move(body);
    return answer;
}

// Numbers the ids from 1, so they are positive and distinct and the list is valid apart from its
// length or key. A count of 3 gives {"SalesInvoiceIds":[1,2,3]}.
QByteArray idList(qsizetype count, const char *key = "SalesInvoiceIds")
{
    QByteArray body = QByteArray("{\"") + key + "\":[";
    for (qsizetype i = 1; i <= count; ++i)
        body += (i > 1 ? "," : "") + QByteArray::number(i);
    return body + "]}";
}

// A valid id list padded with blanks to exactly `size` bytes.
QByteArray idListOfSize(qsizetype size)
{
    // JSON allows blanks after the value, so padding changes the size and not the meaning. The
    // list itself takes 27 bytes, so the size must be at least that; for the cap, 1048549 blanks
    // follow.
    QByteArray body = idList(3);
    return body + QByteArray(size - body.size(), ' ');
}

// One status answer, the two ids the client is asked with, and what should come of it.
struct StatusRow
{
    QByteArray body;
    qint64 salesId = 12;
    // When set, the answer must name this id or the sales id. When empty, another positive id
    // passes too, as the rows answering 5 for sales id 12 show.
    std::optional<qint64> expectedId;
    // Nothing: unexpected.
    std::optional<SefStatusDetails> result;
};

// Builds a row whose empty result tells the test to expect a failure.
StatusRow refused(QByteArray body, std::optional<qint64> expectedId = std::nullopt)
{
    return {std::move(body), 12, expectedId, std::nullopt};
}

} // namespace

// Lets the table below carry the struct in a column.
Q_DECLARE_METATYPE(StatusRow)

class SefDemoSalesReadClientTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sendsTheKeyAndAcceptOfEachRead();
    void readsNothingWithoutAKeyOrAValidArgument();
    void checksTheStatusAnswer_data();
    void checksTheStatusAnswer();
    void mapsTheHttpStatus_data();
    void mapsTheHttpStatus();
    void checksIdLists_data();
    void checksIdLists();
    void capsTheBody_data();
    void capsTheBody();
    void endsADeclaredOversizeAfterTheHeaders();
    void failsWithoutAnAnswer_data();
    void failsWithoutAnAnswer();
    void readsPdfsAndXml();
    void readsChangesAndPurchaseDocuments();
    void carriesSubmissionsAndStornosOfTheStandIn();
};

void SefDemoSalesReadClientTest::sendsTheKeyAndAcceptOfEachRead()
{
    SefReadFixture fixture;
    fixture.storeKey("stand-in-key-7f3a");
    // The document is stored under sales id 12, while 77 is the invoice id that its status answer
    // names.
    fixture.standIn.sales.insert(12, {77, QStringLiteral("Approved"), "<Invoice/>"});
    auto client = fixture.client();

    QCOMPARE(waitForTask(client.statusDetails(12, 77)), (SefStatusDetails{77, QStringLiteral("Approved")}));
    QCOMPARE(waitForTask(client.ids(QDate(2026, 1, 1), QDate(2026, 1, 28), QStringLiteral("Approved"))),
             QList<qint64>{12});
    QCOMPARE(waitForTask(client.xml(12)), QByteArray("<Invoice/>"));

    // The entries are in the order of the three reads above, so the positions 0, 1 and 2 stand for
    // status, ids and xml.
    const auto &log = fixture.standIn.log();
    QCOMPARE(log.size(), 3);
    QCOMPARE(log.at(0).method, QByteArray("GET"));
    QCOMPARE(log.at(0).path, statusPath);
    // The query carries the sales id although it is named invoiceId; the expected 77 stays on the
    // client's side for checking the answer.
    QCOMPARE(log.at(0).query, (QList<QPair<QString, QString>>{{"invoiceId", "12"}}));
    QCOMPARE(log.at(0).accept, QByteArray("application/json"));
    QVERIFY(log.at(0).apiKeyMatched);
    QCOMPARE(log.at(1).method, QByteArray("POST"));
    // Both dates are meant as whole days: the first becomes its midnight, the second its last
    // moment with seven decimals, so documents from late on 28 January are included.
    QCOMPARE(log.at(1).query, (QList<QPair<QString, QString>>{{"status", "Approved"},
                                                              {"dateFrom", "2026-01-01T00:00:00"},
                                                              {"dateTo", "2026-01-28T23:59:59.9999999"}}));
    // The id search is a POST whose parameters all travel in the query. It has no body and
    // therefore no content type.
    QCOMPARE(log.at(1).body, QByteArray());
    QVERIFY(!log.at(1).headerNames.contains("content-type"));
    QCOMPARE(log.at(2).accept, QByteArray("*/*"));
    for (const auto &request : log) {
        QVERIFY(request.apiKeyMatched);
        QVERIFY(!request.headerNames.contains("cookie"));
    }
}

void SefDemoSalesReadClientTest::readsNothingWithoutAKeyOrAValidArgument()
{
    SefReadFixture fixture;
    auto client = fixture.client();
    // No key has been stored yet, so the read fails before a request is made.
    QCOMPARE(failureOf(client.status(5))->failure(), SefReadFailure::configuration);

    fixture.storeKey("stand-in-key-7f3a");
    // Ids must be positive. Zero and negative values are turned down locally, as the request count
    // at the end confirms.
    QCOMPARE(failureOf(client.xml(0))->failure(), SefReadFailure::missingId);
    QCOMPARE(failureOf(client.pdf(-1))->failure(), SefReadFailure::missingId);
    // The key is stored for demo; a client for production has none.
    QCOMPARE(failureOf(fixture.client(korvik::invoices::SefEnvironment::production).status(5))->failure(),
             SefReadFailure::configuration);
    // A status of the wrong side is a caller's mistake and raises ArgumentError, not a read
    // failure. It is caught here by hand because failureOf lets it through and the message is to
    // be compared.
    try {
        waitForTask(client.verificationIds(QStringLiteral("Seen"), false));
        QFAIL("a purchase-side status passed on the sales side");
    } catch (const ArgumentError &error) {
        QCOMPARE(error.message(), QStringLiteral("Nepoznat SEF status."));
    }
    QVERIFY_THROWS_EXCEPTION(ArgumentError, waitForTask(client.ids(QDate(2026, 1, 1), QDate(2026, 1, 2), "Seen")));
    QVERIFY(waitForTask(client.verificationIds(QStringLiteral("Seen"), true)).isEmpty());
    // The purchase-side read is the one request that arrived; each refusal above happened before
    // sending.
    QCOMPARE(fixture.standIn.log().size(), 1);
}

void SefDemoSalesReadClientTest::checksTheStatusAnswer_data()
{
    QTest::addColumn<StatusRow>("row");
    const auto ok = [](qint64 id, QString status) { return std::optional<SefStatusDetails>({id, status}); };
    const QByteArray hundred(100, 'a');
    QTest::newRow("exact names") << StatusRow{R"({"InvoiceId":5,"Status":"Sent"})", 12, {}, ok(5, "Sent")};
    QTest::newRow("lower-case names") << StatusRow{R"({"invoiceid":5,"status":"Sent"})", 12, {}, ok(5, "Sent")};
    // Names that differ in case count as one field, and the one that comes first in the text wins,
    // here Paid.
    QTest::newRow("first of two spellings counts")
        << StatusRow{R"({"status":"Paid","Status":"Sent","InvoiceId":5})", 12, {}, ok(5, "Paid")};
    QTest::newRow("InvoiceId 0") << refused(R"({"InvoiceId":0,"Status":"Sent"})");
    QTest::newRow("InvoiceId as text") << refused(R"({"InvoiceId":"7","Status":"Sent"})");
    QTest::newRow("InvoiceId 1.5") << refused(R"({"InvoiceId":1.5,"Status":"Sent"})");
    // Exactly the same name twice is refused, unlike two spellings, since neither value can be
    // preferred.
    QTest::newRow("repeated Status") << refused(R"({"InvoiceId":5,"Status":"Sent","Status":"Paid"})");
    QTest::newRow("no Status") << refused(R"({"InvoiceId":5})");
    QTest::newRow("repeated Status, escaped") << refused(R"({"InvoiceId":5,"Status":"Sent","St\u0061tus":"Paid"})");
    // Repeats and wrong types matter at the top level; the same names inside nested values are
    // ignored. The value Status also shows that a text equal to a field name is not taken for one.
    QTest::newRow("the same names one level down") << StatusRow{
        R"({"InvoiceId":5,"Status":"Status","x":{"Status":1,"y":[{"Status":2}]}})", 12, {}, ok(5, "Status")};
    // The outer object and 64 arrays inside it make 65 levels. The brackets are balanced, so the
    // depth alone is the reason for refusing.
    QTest::newRow("nested 65 levels") << refused(R"({"InvoiceId":5,"Status":"Sent","x":)" + QByteArray(64, '[') +
                                                 QByteArray(64, ']') + "}");
    // The longest status accepted; the next row adds one character and is refused.
    QTest::newRow("status of 100") << StatusRow{
        R"({"InvoiceId":5,"Status":")" + hundred + "\"}", 12, {}, ok(5, QString::fromLatin1(hundred))};
    QTest::newRow("status of 101") << refused(R"({"InvoiceId":5,"Status":")" + hundred + "b\"}");
    // In the raw string the backslash and n reach the parser as a JSON escape, so the text is
    // valid JSON and the decoded line feed is what is refused.
    QTest::newRow("status with a line feed") << refused(R"({"InvoiceId":5,"Status":"Se\nnt"})");
    QTest::newRow("empty status") << refused(R"({"InvoiceId":5,"Status":""})");
    // With 77 expected for sales id 12, the three rows from here answer 77, 12 and 13; the first
    // two are accepted and the last is not.
    QTest::newRow("expected id answered") << StatusRow{R"({"InvoiceId":77,"Status":"Sent"})", 12, 77, ok(77, "Sent")};
    QTest::newRow("sales id answered") << StatusRow{R"({"InvoiceId":12,"Status":"Sent"})", 12, 77, ok(12, "Sent")};
    QTest::newRow("another id") << refused(R"({"InvoiceId":13,"Status":"Sent"})", 77);
    QTest::newRow("an array") << refused(R"([{"InvoiceId":5,"Status":"Sent"}])");
    QTest::newRow("not JSON") << refused("<Status>Sent</Status>");
    // The zero byte is part of the body, not its end. A check that stopped there would accept the
    // complete object in front and miss what follows.
    QTest::newRow("a NUL and more after the object")
        << refused(QByteArray(R"({"InvoiceId":5,"Status":"Sent"})") + '\0' + "<html>");
    QTest::newRow("a NUL after the object")
        << refused(QByteArray(R"({"InvoiceId":5,"Status":"Sent"})") + '\0' + R"({"Ie\ts)" + '\x15' + "\"}");
}

void SefDemoSalesReadClientTest::checksTheStatusAnswer()
{
    QFETCH(StatusRow, row);
    SefReadFixture fixture;
    fixture.storeKey("stand-in-key-7f3a");
    // The scripted body goes out with status 200, so a refusal must come from the content.
    fixture.standIn.script(statusPath, json(row.body));
    auto client = fixture.client();
    if (row.result) {
        QCOMPARE(waitForTask(client.statusDetails(row.salesId, row.expectedId)), *row.result);
    } else {
        const auto failure = failureOf(client.statusDetails(row.salesId, row.expectedId));
        QVERIFY(failure);
        QCOMPARE(failure->failure(), SefReadFailure::unexpected);
        // The exchange itself succeeded, so this failure reports no HTTP status; failures caused
        // by the status code do.
        QCOMPARE(failure->httpStatus(), std::nullopt);
    }
}

void SefDemoSalesReadClientTest::mapsTheHttpStatus_data()
{
    QTest::addColumn<int>("status");
    // The column holds the plain enumeration value, and the test builds the failure object from it
    // for the comparison.
    QTest::addColumn<SefReadFailure::Value>("failure");
    QTest::newRow("302") << 302 << SefReadFailure::unexpected;
    QTest::newRow("401") << 401 << SefReadFailure::unauthorized;
    QTest::newRow("403") << 403 << SefReadFailure::forbidden;
    QTest::newRow("404") << 404 << SefReadFailure::notFound;
    QTest::newRow("429") << 429 << SefReadFailure::rateLimited;
    QTest::newRow("500") << 500 << SefReadFailure::server;
    QTest::newRow("503") << 503 << SefReadFailure::server;
    // A status without a kind of its own falls back to unexpected, as the redirect in the first
    // row does.
    QTest::newRow("418") << 418 << SefReadFailure::unexpected;
}

void SefDemoSalesReadClientTest::mapsTheHttpStatus()
{
    QFETCH(int, status);
    QFETCH(SefReadFailure::Value, failure);
    SefReadFixture fixture;
    fixture.storeKey("stand-in-key-7f3a");
    Answer answer = json("{}", status);
    // Both headers go out with every status. Location gives a redirect somewhere to lead, and the
    // blanks around 7 check that the waiting time is trimmed before it is read.
    answer.headers = {{"Location", fixture.standIn.baseUrl().toEncoded() + "/elsewhere"}, {"Retry-After", " 7 "}};
    fixture.standIn.script(statusPath, answer);
    const auto raised = failureOf(fixture.client().status(5));
    QVERIFY(raised);
    QCOMPARE(raised->failure(), SefReadFailure(failure));
    QCOMPARE(raised->httpStatus(), std::optional<int>(status));
    // The waiting time is reported for 429 alone, as 7 seconds; for the other statuses the same
    // header is ignored.
    QCOMPARE(raised->retryAfter(),
             status == 429 ? std::optional<std::chrono::milliseconds>(std::chrono::seconds(7)) : std::nullopt);
    // A redirect is not followed.
    QCOMPARE(fixture.standIn.log().size(), 1);
}

void SefDemoSalesReadClientTest::checksIdLists_data()
{
    QTest::addColumn<QByteArray>("body");
    // The number of ids expected, or -1 when the whole answer must be refused.
    QTest::addColumn<qsizetype>("count");
    // The longest list accepted. The row after it has one id more and is refused, not shortened.
    QTest::newRow("10,000 ids") << idList(10000) << qsizetype(10000);
    QTest::newRow("10,001 ids") << idList(10001) << qsizetype(-1);
    QTest::newRow("lower-case key") << idList(2, "salesinvoiceids") << qsizetype(2);
    // Two spellings are refused here, whereas a status answer takes the first of them.
    QTest::newRow("two keys reading the same")
        << QByteArray(R"({"SalesInvoiceIds":[1],"salesInvoiceIds":[2]})") << qsizetype(-1);
    QTest::newRow("the same key twice") << QByteArray(R"({"SalesInvoiceIds":[1],"SalesInvoiceIds":[2]})")
                                        << qsizetype(-1);
    // One invalid id spoils the list; the valid 1 beside it is not returned.
    QTest::newRow("id 0") << QByteArray(R"({"SalesInvoiceIds":[1,0]})") << qsizetype(-1);
    QTest::newRow("id -3") << QByteArray(R"({"SalesInvoiceIds":[-3]})") << qsizetype(-1);
    QTest::newRow("id as text") << QByteArray(R"({"SalesInvoiceIds":["4"]})") << qsizetype(-1);
    // Repeated ids are dropped and the first appearance sets the order, so 5, 4, 5, 4, 6 becomes
    // 5, 4, 6.
    QTest::newRow("repeats once") << QByteArray(R"({"SalesInvoiceIds":[5,4,5,4,6]})") << qsizetype(3);
    QTest::newRow("no list") << QByteArray(R"({"Ids":[1]})") << qsizetype(-1);
    QTest::newRow("the purchase key") << idList(2, "PurchaseInvoiceIds") << qsizetype(-1);
}

void SefDemoSalesReadClientTest::checksIdLists()
{
    QFETCH(QByteArray, body);
    QFETCH(qsizetype, count);
    SefReadFixture fixture;
    fixture.storeKey("stand-in-key-7f3a");
    fixture.standIn.script(idsPath, json(body));
    auto client = fixture.client();
    if (count < 0) {
        QCOMPARE(failureOf(client.verificationIds(QStringLiteral("Sent"), false))->failure(),
                 SefReadFailure::unexpected);
        return;
    }
    const QList<qint64> ids = waitForTask(client.verificationIds(QStringLiteral("Sent"), false));
    QCOMPARE(ids.size(), count);
    // The table holds a count, which cannot show order, so the row with repeats gets its exact
    // list checked here.
    if (QByteArray(QTest::currentDataTag()) == "repeats once")
        QCOMPARE(ids, (QList<qint64>{5, 4, 6}));
}

void SefDemoSalesReadClientTest::capsTheBody_data()
{
    QTest::addColumn<qsizetype>("size");
    // A declared length can be judged from the headers. A chunked answer announces no total, so
    // the client has to count the bytes as they arrive.
    QTest::addColumn<bool>("chunked");
    QTest::addColumn<bool>("read");
    QTest::newRow("exactly the cap, declared") << qsizetype(idCap) << false << true;
    QTest::newRow("one byte more, declared") << qsizetype(idCap + 1) << false << false;
    QTest::newRow("exactly the cap, chunked") << qsizetype(idCap) << true << true;
    QTest::newRow("one byte more, chunked") << qsizetype(idCap + 1) << true << false;
}

void SefDemoSalesReadClientTest::capsTheBody()
{
    QFETCH(qsizetype, size);
    QFETCH(bool, chunked);
    QFETCH(bool, read);
    SefReadFixture fixture;
    fixture.storeKey("stand-in-key-7f3a");
    Answer answer = json(idListOfSize(size));
    // Zero sends the body with a declared length. In chunks of 16384 bytes the cap fills exactly
    // 64, and the extra byte needs a 65th, so the refusal comes at the very end.
    answer.chunkSize = chunked ? 16 * 1024 : 0;
    fixture.standIn.script(idsPath, answer);
    auto client = fixture.client();
    // The padding must not add ids: a body at the cap still gives the three written into it.
    if (read)
        QCOMPARE(waitForTask(client.verificationIds(QStringLiteral("Sent"), false)), (QList<qint64>{1, 2, 3}));
    else
        QCOMPARE(failureOf(client.verificationIds(QStringLiteral("Sent"), false))->failure(), SefReadFailure::tooLarge);
}

void SefDemoSalesReadClientTest::endsADeclaredOversizeAfterTheHeaders()
{
    // The stand-in declares one byte over the cap and then sends nothing: a client that read
    // on would wait for the time limit (a minute here) instead of refusing at once.
    SefReadFixture fixture("stand-in-key-7f3a", std::chrono::minutes(1));
    fixture.storeKey("stand-in-key-7f3a");
    Answer answer;
    answer.declaredLength = idCap + 1;
    fixture.standIn.script(idsPath, answer);
    QElapsedTimer elapsed;
    elapsed.start();
    QCOMPARE(failureOf(fixture.client().verificationIds(QStringLiteral("Sent"), false))->failure(),
             SefReadFailure::tooLarge);
    // Half the time limit, which leaves a slow machine ample room and still tells a refusal at the
    // headers from a wait that ran out.
    QVERIFY(elapsed.elapsed() < 30000);
}

void SefDemoSalesReadClientTest::failsWithoutAnAnswer_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<SefReadFailure::Value>("failure");
    QTest::newRow("refused connection") << "stopped" << SefReadFailure::network;
    QTest::newRow("stalled answer") << "stall" << SefReadFailure::timeout;
    QTest::newRow("held handshake") << "handshake" << SefReadFailure::timeout;
    QTest::newRow("body cut short") << "cut" << SefReadFailure::network;
    QTest::newRow("wrong declared length") << "short" << SefReadFailure::network;
}

void SefDemoSalesReadClientTest::failsWithoutAnAnswer()
{
    QFETCH(QString, how);
    QFETCH(SefReadFailure::Value, failure);
    // A short limit where the limit is the point; a generous one where a slow machine must
    // not turn a broken answer into a timeout.
    const bool waits = how == "stall" || how == "handshake";
    SefReadFixture fixture("stand-in-key-7f3a", waits ? std::chrono::milliseconds(800) : std::chrono::seconds(20));
    fixture.storeKey("stand-in-key-7f3a");
    Answer answer = json(R"({"InvoiceId":5,"Status":"Sent"})");
    // One fault is set up per row. The body may be cut after 10 bytes, or sent whole with a
    // declared length 5 bytes longer, so that the connection ends before the promised end. Both
    // count as network failures, not as bad content.
    if (how == "stopped")
        fixture.standIn.stop();
    else if (how == "stall")
        answer.stall = true;
    else if (how == "handshake")
        fixture.standIn.holdHandshakes(true);
    else if (how == "cut")
        answer.cutAfter = 10;
    else if (how == "short")
        answer.declaredLength = answer.body.size() + 5, answer.cutAfter = answer.body.size();
    fixture.standIn.script(statusPath, answer);
    QCOMPARE(failureOf(fixture.client().status(5))->failure(), SefReadFailure(failure));
}

void SefDemoSalesReadClientTest::readsPdfsAndXml()
{
    SefReadFixture fixture;
    fixture.storeKey("stand-in-key-7f3a");
    SefStandIn::SalesDocument document{77, QStringLiteral("Sent"), "<?xml version=\"1.0\"?><Invoice/>"};
    // The first request for the PDF is answered with 202 while it is being prepared, and the
    // second gets the document.
    document.pdfPreparing = 1;
    fixture.standIn.sales.insert(12, document);
    auto client = fixture.client();

    const auto preparing = failureOf(client.pdf(12));
    QCOMPARE(preparing->failure(), SefReadFailure::pdfPreparing);
    QCOMPARE(preparing->httpStatus(), std::optional<int>(202));
    QCOMPARE(preparing->contentType(), std::optional<QString>("application/json"));
    // The length is optional, and an empty one compares as less than 0, so this also checks that a
    // length was reported.
    QVERIFY(preparing->bodyLength() > 0);
    QCOMPARE(waitForTask(client.pdf(12)), document.pdf);

    // Status and content type are right and the body starts like a PDF, but its 4 bytes are too
    // few to be accepted. The failure keeps status and length so the case can be recognised.
    Answer shortPdf = json("%PDF");
    shortPdf.contentType = "application/pdf";
    fixture.standIn.script(pdfPath, shortPdf);
    const auto tooShort = failureOf(client.pdf(12));
    QCOMPARE(tooShort->failure(), SefReadFailure::unexpected);
    QCOMPARE(tooShort->httpStatus(), std::optional<int>(200));
    QCOMPARE(tooShort->bodyLength(), std::optional<qint64>(4));
    // An empty 204 is a success by its code and still no document, so it must end as a failure
    // that names the status.
    fixture.standIn.script(pdfPath, json("", 204));
    QCOMPARE(failureOf(client.pdf(12))->httpStatus(), std::optional<int>(204));

    QCOMPARE(waitForTask(client.xml(12)), document.xml);
    // A document type declaration, a byte that is not valid UTF-8, an element left open, and JSON
    // in place of XML: each must be refused although the status is 200.
    for (const QByteArray &bad : {QByteArray("<!DOCTYPE Invoice><Invoice/>"), QByteArray("<Invoice>\xff</Invoice>"),
                                  QByteArray("<Invoice>"), QByteArray("{}")}) {
        fixture.standIn.script("/api/publicApi/sales-invoice/xml", json(bad));
        QCOMPARE(failureOf(client.xml(12))->failure(), SefReadFailure::unexpected);
    }
}

void SefDemoSalesReadClientTest::readsChangesAndPurchaseDocuments()
{
    SefReadFixture fixture;
    fixture.storeKey("stand-in-key-7f3a");
    fixture.standIn.changes.insert(QStringLiteral("2026-02-03"), {4, 9, 4});
    fixture.standIn.purchases.insert(31, {QStringLiteral("Seen"), "<Invoice>kupac</Invoice>"});
    auto client = fixture.client();
    // The change list names 4 twice, and the result is a set, so it comes back once and without an
    // order.
    QCOMPARE(waitForTask(client.changedIds(QDate(2026, 2, 3))), (QSet<qint64>{4, 9}));
    // A single day is sent as its midnight, with no end date.
    QCOMPARE(fixture.standIn.log().last().query, (QList<QPair<QString, QString>>{{"date", "2026-02-03T00:00:00"}}));
    QCOMPARE(waitForTask(client.verificationIds(QStringLiteral("Seen"), true)), QList<qint64>{31});
    // The purchase-side query carries the status and no date range.
    QCOMPARE(fixture.standIn.log().last().query, (QList<QPair<QString, QString>>{{"status", "Seen"}}));
    QCOMPARE(waitForTask(client.purchaseVerificationXml(31)), QByteArray("<Invoice>kupac</Invoice>"));
    QCOMPARE(fixture.standIn.log().last().accept, QByteArray("*/*"));

    // The name must match exactly here: SalesInvoiceId with a capital is refused, unlike in id
    // lists. The others are an id of zero, an object in place of the array, and a bare number in
    // place of an object.
    for (const QByteArray &bad : {QByteArray(R"([{"SalesInvoiceId":4}])"), QByteArray(R"([{"salesInvoiceId":0}])"),
                                  QByteArray(R"({"salesInvoiceId":4})"), QByteArray(R"([4])")}) {
        fixture.standIn.script("/api/publicApi/sales-invoice/changes", json(bad));
        QCOMPARE(failureOf(client.changedIds(QDate(2026, 2, 3)))->failure(), SefReadFailure::unexpected);
    }
}

// The exchange every SEF capability shares, with a body and its content type, against the
// stand-in's model of submissions and stornos, which the status read then sees.
void SefDemoSalesReadClientTest::carriesSubmissionsAndStornosOfTheStandIn()
{
    SefReadFixture fixture;
    fixture.storeKey("stand-in-key-7f3a");
    // Sends through the fixture's exchange directly and not through the read client, so the key
    // and the other headers are set by hand.
    const auto post = [&fixture](const QByteArray &path, const QString &query, const QByteArray &type,
                                 const QByteArray &body) {
        korvik::invoices::SefHttpRequest request;
        request.method = "POST";
        request.url = fixture.standIn.baseUrl();
        request.url.setPath(QString::fromLatin1(path));
        request.url.setQuery(query);
        request.headers = {{"ApiKey", "stand-in-key-7f3a"}, {"Content-Type", type}, {"Accept", "text/plain"}};
        request.body = body;
        return waitForTask(fixture.exchange->send(request));
    };
    const QByteArray ubl = "<Invoice xmlns=\"urn:oasis:names:specification:ubl:schema:xsd:Invoice-2\"/>";
    const auto sent = post("/api/publicApi/sales-invoice/ubl", "requestId=r-1&executeValidation=false",
                           "application/xml; charset=utf-8", ubl);
    QCOMPARE(sent.status, 200);
    // The submission creates three ids. Later reads use sales id 1 and expect invoice id 1001 in
    // the status answer.
    QCOMPARE(sent.body, QByteArray(R"({"InvoiceId":1001,"PurchaseInvoiceId":2001,"SalesInvoiceId":1})"));
    QCOMPARE(fixture.standIn.log().last().body, ubl);
    // A second submission under request id r-1 is answered with 400. The exchange returns that as
    // a plain status and raises nothing, so judging it is left to its caller.
    QCOMPARE(post("/api/publicApi/sales-invoice/ubl", "requestId=r-1", "application/xml", ubl).status, 400);

    auto client = fixture.client();
    QCOMPARE(waitForTask(client.status(1, 1001)), QStringLiteral("Sent"));
    // The invoiceId in this body is the sales id 1, not 1001.
    const auto cancelled = post("/api/publicApi/sales-invoice/storno", {}, "application/json",
                                R"({"invoiceId":1,"stornoComment":"Greška u iznosu"})");
    QCOMPARE(cancelled.status, 200);
    // The letter š comes back intact, so the body travelled as UTF-8 without being changed on the
    // way.
    QCOMPARE(fixture.standIn.stornoComments.value(1), QStringLiteral("Greška u iznosu"));
    // Read with the same ids as before, so the changed status stems from the storno in between.
    QCOMPARE(waitForTask(client.status(1, 1001)), QStringLiteral("Storno"));
    // The storno changes the status and leaves the document, which is returned byte for byte as
    // submitted.
    QCOMPARE(waitForTask(client.xml(1)), ubl);
}

KORVIK_TEST_GUILESS_MAIN(SefDemoSalesReadClientTest)
#include "sef_demo_sales_read_client_test.moc"
