// Remote procedures on the real server: called by name from a fixed list, run with the
// caller's user id from the verified token, never for another user.

#include "backend/access_tokens.h"
#include "backend/backend_context.h"
#include "backend/crypto.h"
#include "backend_harness.h"
#include "test_main.h"

#include <QTest>

using namespace korvik::backendtest;
using korvik::backend::AccessTokens;
namespace crypto = korvik::backend::crypto;

namespace {

const std::string kPassword = "Procedura2024";

} // namespace

class BackendProceduresTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<BackendProcess> m_server;
    std::unique_ptr<HttpsClient> m_client;
    Json m_ana;
    Json m_bora;

    Json signUp(const std::string &email)
    {
        const Reply reply = m_client->post("/auth/v1/signup", {{"email", email}, {"password", kPassword}});
        return reply.json;
    }

    Reply call(const std::string &name, const Json &params, const Json &session)
    {
        return m_client->post("/rest/v1/rpc/" + name, params, HttpsClient::bearer(session["access_token"]));
    }

    static std::string idOf(const Json &session) { return session["user"]["id"]; }

    static std::string sessionIdOf(const Json &session)
    {
        const std::string token = session["access_token"];
        std::string payload;
        crypto::base64UrlDecode(token.substr(token.find('.') + 1, token.rfind('.') - token.find('.') - 1), payload);
        return Json::parse(payload)["session_id"];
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
        m_ana = signUp("ana@example.com");
        m_bora = signUp("bora@example.com");
        QVERIFY(m_ana.contains("access_token"));
        QVERIFY(m_bora.contains("access_token"));
    }

    void callerIsTheTokensUser()
    {
        const Reply reply = call("test_whoami", {{"p_flag", true}, {"p_count", 3}}, m_ana);
        QVERIFY2(reply.status == 200, reply.body.c_str());
        QCOMPARE_JSON(reply.json["caller"], Json(idOf(m_ana)));
        QCOMPARE_JSON(reply.json["params"]["p_count"], Json(3));
        QCOMPARE_JSON(reply.json["params"]["p_flag"], Json(true));
        QVERIFY(reply.header("Content-Type").rfind("application/json", 0) == 0);
    }

    void procedureActsForTheCallerOnly()
    {
        QCOMPARE_JSON(call("test_add_note", {{"p_note", "ana 1"}}, m_ana).json, Json::array({"ana 1"}));
        QCOMPARE_JSON(call("test_add_note", {{"p_note", "bora 1"}}, m_bora).json, Json::array({"bora 1"}));
        // A parameter that names the caller does not change who the procedure acts for.
        const Reply reply = call("test_add_note", {{"p_note", "ana 2"}, {"p_caller", idOf(m_bora)}}, m_ana);
        QCOMPARE_JSON(reply.json, Json::array({"ana 1", "ana 2"}));
        QCOMPARE(m_db->scalar("SELECT count(*) FROM api_test_notes WHERE user_id = $1", {idOf(m_bora)}),
                 std::string("1"));
    }

    void anotherUsersIdIsRefused_data()
    {
        QTest::addColumn<QString>("userId");
        QTest::addColumn<int>("status");
        QTest::newRow("another user") << QStringLiteral("bora") << 403;
        QTest::newRow("a made-up id") << QStringLiteral("00000000-0000-4000-8000-000000000009") << 403;
        QTest::newRow("not text") << QStringLiteral("number") << 403;
        QTest::newRow("the caller") << QStringLiteral("ana") << 200;
        QTest::newRow("the caller in capitals") << QStringLiteral("ANA") << 200;
    }

    void anotherUsersIdIsRefused()
    {
        QFETCH(QString, userId);
        QFETCH(int, status);
        Json value;
        if (userId == QLatin1String("bora"))
            value = idOf(m_bora);
        else if (userId == QLatin1String("ana"))
            value = idOf(m_ana);
        else if (userId == QLatin1String("ANA"))
            value = QString::fromStdString(idOf(m_ana)).toUpper().toStdString();
        else if (userId == QLatin1String("number"))
            value = 7;
        else
            value = userId.toStdString();
        const std::string before = m_db->scalar("SELECT count(*) FROM api_test_notes");
        const Reply reply =
            call("test_add_note", {{"p_user_id", value}, {"p_note", "x " + userId.toStdString()}}, m_ana);
        QVERIFY2(reply.status == status, reply.body.c_str());
        if (status == 403) {
            QCOMPARE_JSON(reply.json["message"], Json("FORBIDDEN"));
            QCOMPARE(m_db->scalar("SELECT count(*) FROM api_test_notes"), before);
        }
    }

    void onlyListedProceduresCanBeCalled_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("unknown") << QStringLiteral("nope");
        QTest::newRow("not a remote signature") << QStringLiteral("test_not_remote");
        QTest::newRow("SQL in the name") << QStringLiteral("test_whoami(NULL,NULL);DROP%20TABLE%20api_test_notes;--");
        QTest::newRow("quoted name") << QStringLiteral("%22test_whoami%22");
        QTest::newRow("other case") << QStringLiteral("TEST_WHOAMI");
        QTest::newRow("server function") << QStringLiteral("pg_sleep");
        QTest::newRow("other namespace") << QStringLiteral("auth.sign_out");
    }

    void onlyListedProceduresCanBeCalled()
    {
        QFETCH(QString, name);
        const Reply reply = call(name.toStdString(), Json::object(), m_ana);
        QVERIFY2(reply.status == 404, reply.body.c_str());
        QCOMPARE_JSON(reply.json["code"], Json("PGRST202"));
        QCOMPARE(m_db->scalar("SELECT count(*) FROM pg_tables WHERE tablename = 'api_test_notes'"), std::string("1"));
    }

    void procedureErrorsCarryTheirMessage_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("sqlState");
        QTest::addColumn<int>("status");
        QTest::newRow("rate limit") << QStringLiteral("RATE_LIMIT") << QStringLiteral("P0001") << 400;
        QTest::newRow("forbidden") << QStringLiteral("FORBIDDEN") << QStringLiteral("42501") << 403;
        QTest::newRow("other message") << QStringLiteral("Nešto nije u redu") << QStringLiteral("P0001") << 400;
    }

    void procedureErrorsCarryTheirMessage()
    {
        QFETCH(QString, message);
        QFETCH(QString, sqlState);
        QFETCH(int, status);
        const Reply reply =
            call("test_fail", {{"p_message", message.toStdString()}, {"p_sqlstate", sqlState.toStdString()}}, m_ana);
        QVERIFY2(reply.status == status, reply.body.c_str());
        QCOMPARE_JSON(reply.json["message"], Json(message.toStdString()));
        QCOMPARE_JSON(reply.json["code"], Json(sqlState.toStdString()));
    }

    void parametersMustBeAnObject()
    {
        const Reply reply =
            m_client->postText("/rest/v1/rpc/test_whoami", "[1, 2]", HttpsClient::bearer(m_ana["access_token"]));
        QCOMPARE(reply.status, 400);
        QCOMPARE_JSON(reply.json["code"], Json("PGRST102"));
        const Reply empty =
            m_client->postText("/rest/v1/rpc/test_whoami", "", HttpsClient::bearer(m_ana["access_token"]));
        QCOMPARE(empty.status, 200);
        QCOMPARE_JSON(empty.json["params"], Json::object());
    }

    void callsNeedAValidSession_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("code");
        QTest::newRow("no token") << 0 << QStringLiteral("PGRST302");
        QTest::newRow("signed with another secret") << 1 << QStringLiteral("PGRST301");
        QTest::newRow("expired") << 2 << QStringLiteral("PGRST303");
        QTest::newRow("another user's session") << 3 << QStringLiteral("PGRST301");
        QTest::newRow("signed out") << 4 << QStringLiteral("PGRST301");
    }

    void callsNeedAValidSession()
    {
        QFETCH(int, kind);
        QFETCH(QString, code);
        const std::int64_t now = korvik::backend::unixNow();
        Headers headers;
        switch (kind) {
        case 1:
            headers = HttpsClient::bearer(
                AccessTokens(crypto::randomBytes(32), "x", 3600).issue(m_ana["user"], sessionIdOf(m_ana), now));
            break;
        case 2:
            headers = HttpsClient::bearer(
                AccessTokens(m_server->secret(), "x", 3600).issue(m_ana["user"], sessionIdOf(m_ana), now - 4000));
            break;
        case 3:
            headers = HttpsClient::bearer(
                AccessTokens(m_server->secret(), "x", 3600).issue(m_ana["user"], sessionIdOf(m_bora), now));
            break;
        case 4: {
            const Json session = m_client
                                     ->post("/auth/v1/token?grant_type=password",
                                            {{"email", "ana@example.com"}, {"password", kPassword}})
                                     .json;
            headers = HttpsClient::bearer(session["access_token"]);
            QCOMPARE(m_client->postText("/auth/v1/logout?scope=local", "", headers).status, 204);
            break;
        }
        default:
            break;
        }
        const std::string before = m_db->scalar("SELECT count(*) FROM api_test_notes");
        const Reply reply = m_client->post("/rest/v1/rpc/test_add_note", {{"p_note", "intruder"}}, headers);
        QVERIFY2(reply.status == 401, reply.body.c_str());
        QCOMPARE_JSON(reply.json["message"], Json("AUTH_REQUIRED"));
        QCOMPARE_JSON(reply.json["code"], Json(code.toStdString()));
        QCOMPARE(m_db->scalar("SELECT count(*) FROM api_test_notes"), before);
    }

    void logKeepsParametersWithoutTokens()
    {
        QCOMPARE(call("test_whoami", {{"p_token", "geheimes-token-123"}, {"p_module", "Fakture"}}, m_ana).status, 200);
        const Reply log = m_client->get("/test/v1/log");
        QVERIFY(log.body.find("geheimes-token-123") == std::string::npos);
        QVERIFY(log.body.find(m_ana["access_token"].get<std::string>()) == std::string::npos);
        QVERIFY(log.body.find("Fakture") != std::string::npos);
    }

    void cleanupTestCase()
    {
        m_client.reset();
        m_server.reset();
        m_db.reset();
    }
};

KORVIK_TEST_GUILESS_MAIN(BackendProceduresTest)
#include "backend_procedures_test.moc"
