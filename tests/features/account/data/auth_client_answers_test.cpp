// The authentication client against a server that answers what no real one would: answers
// nested tens of thousands of levels deep, or carrying members the program never reads.

#include "core/platform/memory_credential_store.h"
#include "features/account/application/account_providers.h"
#include "features/account/application/supabase_account_backend.h"
#include "features/account/data/auth_client.h"
#include "features/account/data/platform_account_store.h"
#include "features/account/data/secure_auth_storage.h"
#include "features/account/domain/account_failure.h"
#include "loopback_https_server.h"
#include "task_wait.h"
#include "test_main.h"

#include <QTest>

using namespace korvik::account;
using korvik::Json;
using korvik::testsupport::LoopbackHttpsServer;
using korvik::testsupport::waitForTask;

namespace {

const QString kUser = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");

// Wraps the inner text in arrays: nested(2, "x") gives "[[x]]". The result is balanced, so depth
// is the one unusual thing about it.
QByteArray nested(int depth, const QByteArray &inner = QByteArray())
{
    return QByteArray(depth, '[') + inner + QByteArray(depth, ']');
}

// Builds a complete sign-in answer in which the token marks the session: "t1" also gives the
// refresh token "r-t1". The extra member is raw JSON text, a quoted name with its value, and lands
// inside the user object, which stays open until the closing "}}" ends both the user and the
// answer.
QByteArray sessionAnswer(const QByteArray &token, const QByteArray &extraMember = QByteArray())
{
    QByteArray user = R"({"id":")" + kUser.toUtf8() +
                      R"(","email":"ana@example.com","email_confirmed_at":"2025-01-01T00:00:00Z",)"
                      R"("user_metadata":{"first_name":"Ana","last_name":"Anić"})";
    if (!extraMember.isEmpty())
        user += "," + extraMember;
    return R"({"access_token":")" + token + R"(","token_type":"bearer","expires_in":3600,"refresh_token":"r-)" + token +
           R"(","user":)" + user + "}}";
}

// The code of the AccountFailure the task fails with; "" when it succeeds, the kind of any
// other failure in brackets.
QString failureOf(QCoro::Task<> task)
{
    try {
        waitForTask(std::move(task));
        return QString();
    } catch (const AccountFailure &failure) {
        return failure.code();
    } catch (const korvik::Error &error) {
        return QLatin1Char('[') + error.kind() + QLatin1Char(']');
    }
}

} // namespace

class AuthClientAnswersTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<LoopbackHttpsServer> m_server;
    // The server's handler returns the current value at each request, so a test changes the next
    // answer by changing this field, without a new server.
    LoopbackHttpsServer::Answer m_answer;
    std::shared_ptr<korvik::platform::MemoryCredentialStore> m_credentials;
    std::shared_ptr<AuthClient> m_client;
    std::shared_ptr<SupabaseAccountBackend> m_backend;

    void answer(int status, QByteArray body)
    {
        // The content type set in init() stays, so even "<html>" is announced as JSON and the
        // client has to find out from the body.
        m_answer.status = status;
        m_answer.body = std::move(body);
    }

    // Finds the entry by the end of its key, so the test does not depend on how the namespace is
    // put in front. Empty when no session is stored.
    QString storedSession() const
    {
        for (auto it = m_credentials->entries().begin(); it != m_credentials->entries().end(); ++it)
            if (it.key().endsWith(QStringLiteral(".session.") + kUser))
                return it.value();
        return QString();
    }

private slots:
    // Builds the chain from the server up: the endpoint takes the address and certificates of the
    // running server, so the server must come first. Session and PKCE storage share one account
    // store.
    void init()
    {
        m_answer = {};
        m_answer.contentType = QByteArrayLiteral("application/json");
        m_server = std::make_unique<LoopbackHttpsServer>([this](const QByteArray &) { return m_answer; });
        m_credentials = std::make_shared<korvik::platform::MemoryCredentialStore>();
        const auto store = std::make_shared<PlatformAccountStore>(m_credentials, QStringLiteral("proba"));
        AuthClientOptions options;
        options.endpoint = {m_server->baseUrl(), QStringLiteral("sb_publishable_proba"), m_server->certificates()};
        // With refresh off, the client sends no request of its own that could pick up the answer a
        // test has set.
        options.autoRefreshToken = false;
        m_client = std::make_shared<AuthClient>(std::move(options), std::make_shared<SecureAuthStorage>(store),
                                                std::make_shared<SecurePkceStorage>(store));
        m_backend = std::make_shared<SupabaseAccountBackend>(m_client, buildResetRedirectUrl());
    }

    // Released in the reverse order of creation, so the server outlives the client that talks to
    // it.
    void cleanup()
    {
        m_backend.reset();
        m_client.reset();
        m_server.reset();
    }

    // A deep answer is a malformed one, like an answer that is not JSON at all: the same
    // failure, and the session signed in before stays as it was.
    void deepAnswersAreMalformedAnswers_data()
    {
        // The status decides the kind of failure: an unreadable 200 is a FormatError, while an
        // unreadable 400 is still a refusal by the server and gives AUTH_REQUIRED.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("failure");
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << "[FormatError]";
        QTest::newRow("30,000 levels") << 200 << nested(30000) << "[FormatError]";
        // Apart from the deep member this is a valid session for "t2", so a client that took the
        // tokens before noticing the depth would replace "t1".
        QTest::newRow("a session with a member 30,000 levels deep")
            << 200 << sessionAnswer("t2", R"("app_metadata":)" + nested(30000)) << "[FormatError]";
        // 1 << 20 is 1,048,576 opening braces. The text is wrong from its second character, where
        // a member name should stand.
        QTest::newRow("an unclosed object 1 MiB deep") << 200 << QByteArray(1 << 20, '{') << "[FormatError]";
        QTest::newRow("a refusal that is not JSON") << 400 << QByteArray("<html>") << "AUTH_REQUIRED";
        // The code "x" lies below the 30,000 levels and must not come out as the failure.
        QTest::newRow("a refusal 30,000 levels deep") << 400 << nested(30000, R"({"code":"x"})") << "AUTH_REQUIRED";
    }

    // Signs in properly first, then again with the bad answer. Both the session in memory and the
    // stored text must still be those of "t1"; the check for a non-empty text keeps the last
    // comparison from passing on two empty strings.
    void deepAnswersAreMalformedAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, failure);
        answer(200, sessionAnswer("t1"));
        QCOMPARE(failureOf(m_backend->signIn(QStringLiteral("ana@example.com"), QStringLiteral("Lozinka2024"))),
                 QString());
        const QString before = storedSession();
        QVERIFY(!before.isEmpty());

        answer(status, body);
        QCOMPARE(failureOf(m_backend->signIn(QStringLiteral("ana@example.com"), QStringLiteral("Lozinka2024"))),
                 failure);
        QCOMPARE(m_client->currentSession()->accessToken(), QStringLiteral("t1"));
        QCOMPARE(storedSession(), before);
    }

    // The session keeps what the program reads, not the answer as it came.
    void sessionKeepsOnlyTheMembersItReads()
    {
        // Sixty levels can still be parsed, so sign-in succeeds and the extra members are dropped
        // because they are not read, not because of their depth.
        answer(200, sessionAnswer("t1", R"("app_metadata":{"a":)" + nested(60) + R"(},"identities":[{"x":1}])"));
        QCOMPARE(failureOf(m_backend->signIn(QStringLiteral("ana@example.com"), QStringLiteral("Lozinka2024"))),
                 QString());
        const Json stored = korvik::json::parse(storedSession());
        QCOMPARE(korvik::json::toCompact(stored["user"]),
                 QByteArray(R"({"id":")" + kUser.toUtf8() +
                            R"(","email":"ana@example.com","email_confirmed_at":"2025-01-01T00:00:00Z",)"
                            R"("user_metadata":{"first_name":"Ana","last_name":"Anić"}})"));
        QStringList members;
        for (const auto &[key, value] : stored.items())
            members << QString::fromStdString(key);
        // The order counts here as well, and it is not alphabetical. "expires_at" is absent from
        // the answer: the client adds it to what it stores.
        QCOMPARE(members,
                 (QStringList{"access_token", "token_type", "expires_in", "expires_at", "refresh_token", "user"}));
        QCOMPARE(m_backend->displayName(), QStringLiteral("Ana Anić"));
    }
};

KORVIK_TEST_GUILESS_MAIN(AuthClientAnswersTest)
#include "auth_client_answers_test.moc"
