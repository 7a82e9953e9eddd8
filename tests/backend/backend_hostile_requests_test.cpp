// The real server under requests no client of ours sends: bodies nested far deeper than any
// request it serves, and what its request log keeps of the requests it answers.

#include "backend_harness.h"
#include "test_main.h"

#include <QTest>

using namespace korvik::backendtest;

namespace {

// One server, database and signed-up user serve all the tests here, set up before the first and
// released after the last. The depth tests post raw text and check the answer, then that ordinary
// requests still succeed. The log test makes a few requests of its own and reads the log twice,
// through the server's test endpoint and as a file on disk. It also counts on the sign-up made
// during set-up.
const std::string kPassword = "Dubina2024";

// Either error form: the authentication endpoints' ("error_code") or the procedures' ("code").
std::string errorCode(const Reply &reply)
{
    if (reply.json.is_object() && reply.json.contains("error_code"))
        return reply.json["error_code"];
    // The type is checked first because converting a "code" that is not a string would throw. A
    // reply with neither form gives an empty string.
    if (reply.json.is_object() && reply.json.contains("code") && reply.json["code"].is_string())
        return reply.json["code"];
    return {};
}

// Built as text, so the test itself never holds a Json value of that depth. Depth 2 gives "[[]]",
// and with "1" inside "[[1]]".
std::string nestedArrays(int depth, const std::string &inner = std::string())
{
    return std::string(std::size_t(depth), '[') + inner + std::string(std::size_t(depth), ']');
}

} // namespace

class BackendHostileRequestsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    // Built from *m_db, so it is declared after the database and released before it.
    std::unique_ptr<BackendProcess> m_server;
    std::unique_ptr<HttpsClient> m_client;
    // The answer to the set-up sign-up: its access token authorizes the procedure calls, and its
    // user id is what the log is searched for.
    Json m_session;
    std::string m_email = "dubina@example.com";

    Reply signIn()
    {
        return m_client->post("/auth/v1/token?grant_type=password", {{"email", m_email}, {"password", kPassword}});
    }

private slots:
    void initTestCase()
    {
        m_db = std::make_unique<TestDatabase>();
        BackendProcess::Options options;
        options.testProcedures = true;
        m_server = std::make_unique<BackendProcess>(*m_db, options);
        QVERIFY2(m_server->start(), qPrintable(m_server->output()));
        m_client = std::make_unique<HttpsClient>(m_server->client());
        const Reply signedUp = m_client->post("/auth/v1/signup", {{"email", m_email}, {"password", kPassword}});
        QVERIFY2(signedUp.status == 200, signedUp.body.c_str());
        m_session = signedUp.json;
    }

    // Each once stopped the whole server: the request log's redaction recursed per level.
    void deepBodiesAreRefusedAndTheServerAnswersTheNextRequest_data()
    {
        QTest::addColumn<std::string>("path");
        QTest::addColumn<std::string>("body");
        QTest::addColumn<bool>("bearer");
        const std::string signInPath = "/auth/v1/token?grant_type=password";
        QTest::newRow("sign-in, 20,000 levels") << signInPath << nestedArrays(20000) << false;
        // 500,000 opening and as many closing brackets make a body of 1,000,000 bytes.
        QTest::newRow("sign-in, 500,000 levels (the body cap)") << signInPath << nestedArrays(500000) << false;
        // Here the outermost value is a proper object and the depth begins inside a member, so a
        // check of the top level alone would let it through.
        QTest::newRow("sign-up, a member 20,000 levels deep")
            << std::string("/auth/v1/signup") << "{\"email\":\"x@example.com\",\"data\":" + nestedArrays(20000) + "}"
            << false;
        QTest::newRow("procedure, 500,000 levels")
            << std::string("/rest/v1/rpc/test_whoami") << nestedArrays(500000) << true;
    }

    void deepBodiesAreRefusedAndTheServerAnswersTheNextRequest()
    {
        QFETCH(std::string, path);
        QFETCH(std::string, body);
        QFETCH(bool, bearer);
        // Only the procedure row sends the token; the authentication rows go without one.
        const Headers headers = bearer ? HttpsClient::bearer(m_session["access_token"]) : Headers();
        const Reply refused = m_client->postText(path, body, headers);
        QVERIFY2(refused.status == 400, refused.body.c_str());
        QCOMPARE(errorCode(refused), std::string("validation_failed"));
        // The same connection and a new one are both answered.
        QCOMPARE(m_client->get("/auth/v1/health").status, 200);
        HttpsClient another = m_server->client();
        QCOMPARE(another.get("/auth/v1/health").status, 200);
        QCOMPARE(signIn().status, 200);
    }

    void bodyAtTheNestingLimitIsServed()
    {
        const Json shallow = {{"email", m_email}, {"password", kPassword}, {"extra", nullptr}};
        std::string body = shallow.dump();
        // The null is a placeholder for the arrays, and 4 is its length. The object is one level
        // and the arrays are 63, so the body is 64 deep. The e-mail and password must not contain
        // "null", or the wrong text would be replaced.
        body.replace(body.find("null"), 4, nestedArrays(63));
        const Reply reply = m_client->postText("/auth/v1/token?grant_type=password", body);
        QVERIFY2(reply.status == 200, reply.body.c_str());
    }

    // The log names each request's user by id; its file holds no e-mail address.
    void requestLogNamesUsersByIdOnly()
    {
        const std::string userId = m_session["user"]["id"];
        // Gives the log a sign-in entry of this test's own, so it does not depend on the other
        // tests having run.
        QCOMPARE(signIn().status, 200);
        QCOMPARE(m_client
                     ->post("/rest/v1/rpc/test_whoami", {{"p_module", "Fakture"}},
                            HttpsClient::bearer(m_session["access_token"]))
                     .status,
                 200);
        QCOMPARE(m_client->post("/auth/v1/recover", {{"email", m_email}}).status, 200);
        QCOMPARE(m_client->post("/auth/v1/recover", {{"email", "niko@example.com"}}).status, 200);

        const Reply log = m_client->get("/test/v1/log");
        QCOMPARE(log.status, 200);
        std::map<std::string, int> namedByPath;
        // An entry without a user_id reads as an empty string and is not counted.
        for (const Json &entry : log.json)
            if (entry.value("user_id", "") == userId)
                ++namedByPath[entry["path"]];
        // A path never counted reads as 0 and fails the check. These are lower bounds because
        // set-up and the other tests add entries too, while recover is called only in this test
        // and can be counted exactly.
        QVERIFY(namedByPath["/auth/v1/signup"] >= 1);
        QVERIFY(namedByPath["/auth/v1/token"] >= 1);
        QVERIFY(namedByPath["/rest/v1/rpc/test_whoami"] >= 1);
        QCOMPARE(namedByPath["/auth/v1/recover"], 1); // the unknown address names nobody
        QFile file(m_server->stateFolder() + QStringLiteral("/state/requests.log"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains("@example.com"));
    }

    void cleanupTestCase()
    {
        // Client, server, database: the reverse of the order in which they were made.
        m_client.reset();
        m_server.reset();
        m_db.reset();
    }
};

KORVIK_TEST_GUILESS_MAIN(BackendHostileRequestsTest)
#include "backend_hostile_requests_test.moc"
