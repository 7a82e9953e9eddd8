// The authentication endpoints of the real server on the private cluster: each operation's
// success, each error code, the checks of access tokens and the request log.

#include "backend/access_tokens.h"
#include "backend/backend_context.h"
#include "backend/crypto.h"
#include "backend/pg.h"
#include "backend_harness.h"
#include "test_main.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QThread>

#include <sys/stat.h>

using namespace korvik::backendtest;
using korvik::backend::AccessTokens;
namespace crypto = korvik::backend::crypto;

namespace {

// Long enough and with both letters and digits, which the sign-up rules tested below demand.
// kOtherPassword meets them too and must stay different, since tests tell by it whether a password
// was changed.
const std::string kPassword = "Lozinka2024";
const std::string kOtherPassword = "Nova2025lozinka";
const std::string kSignInPath = "/auth/v1/token?grant_type=password";
const std::string kRefreshPath = "/auth/v1/token?grant_type=refresh_token";

// Reads the error code from either form of error body. error_code goes first because the form that
// has it puts the numeric status in code: {"code": 400, "error_code": "invalid_credentials"} gives
// "invalid_credentials". The other form has the text in code itself. A body with neither gives an
// empty string, which then fails the comparison in EXPECT_ERROR.
std::string errorCode(const Reply &reply)
{
    if (reply.json.is_object() && reply.json.contains("error_code"))
        return reply.json["error_code"];
    if (reply.json.is_object() && reply.json.contains("code") && reply.json["code"].is_string())
        return reply.json["code"];
    return {};
}

// A macro and not a function, because a failing QVERIFY2 returns from the function it stands in,
// and that has to be the test itself. Binding the argument to r_ sends the request once although
// the reply is used several times, and keeps a temporary reply alive to the end of the block.
#define EXPECT_ERROR(reply, expectedStatus, expectedCode)                                                              \
    do {                                                                                                               \
        const Reply &r_ = (reply);                                                                                     \
        QVERIFY2(r_.status == (expectedStatus), r_.body.c_str());                                                      \
        QCOMPARE(errorCode(r_), std::string(expectedCode));                                                            \
    } while (false)

// info starts zeroed, so a path that can't be examined gives 0, which equals none of the expected
// modes. The mask drops the file type bits and keeps the nine permission bits.
mode_t modeOf(const QString &path)
{
    struct stat info
    {
    };
    stat(path.toLocal8Bit().constData(), &info);
    return info.st_mode & 0777;
}

} // namespace

// The tests share one server and one database, started in initTestCase and kept to the end, so
// users, log entries and m_secrets pile up from test to test. Most tests therefore work on a user
// of their own from newSession() or newEmail(). Tests that need other start options, or that
// restart the server, build a separate database and server. Qt Test runs the slots in the order
// they are declared, and the log test relies on that: it has to stay behind the tests whose
// traffic it searches.
class BackendAuthTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<BackendProcess> m_server;
    std::unique_ptr<HttpsClient> m_client;
    std::vector<std::string> m_secrets; // every password and token sent or received
    int m_counter = 0;

    std::string newEmail() { return "korisnik" + std::to_string(++m_counter) + "@example.com"; }

    // The password is recorded before the request goes out, so it is searched for in the log even
    // when the sign-up is refused. The reply goes through remember() for its tokens. Requests
    // posted without these helpers have to do both themselves.
    Reply signUp(const std::string &email, const std::string &password = kPassword)
    {
        m_secrets.push_back(password);
        const Reply reply = m_client->post(
            "/auth/v1/signup",
            {{"email", email}, {"password", password}, {"data", {{"first_name", "Ana"}, {"last_name", "Anić"}}}});
        remember(reply);
        return reply;
    }

    Reply signIn(const std::string &email, const std::string &password = kPassword)
    {
        m_secrets.push_back(password);
        const Reply reply = m_client->post(kSignInPath, {{"email", email}, {"password", password}});
        remember(reply);
        return reply;
    }

    // Records only the tokens of the reply. The token sent is already recorded if it came from
    // signUp, signIn or an earlier refresh.
    Reply refresh(const std::string &refreshToken)
    {
        const Reply reply = m_client->post(kRefreshPath, {{"refresh_token", refreshToken}});
        remember(reply);
        return reply;
    }

    // A signed-in session of a new user.
    Json newSession(std::string *email = nullptr)
    {
        // Sign-up alone is enough for a session, because the shared server confirms new addresses
        // at once. The address is handed out only to callers that need it for a later sign-in.
        const std::string address = newEmail();
        if (email)
            *email = address;
        const Reply reply = signUp(address);
        return reply.json;
    }

    // Looks at the top level of the reply only, where sign-up, sign-in and renewal put their
    // tokens. Refusals and replies that aren't JSON objects add nothing, so it can be called
    // before the status is checked.
    void remember(const Reply &reply)
    {
        for (const char *key : {"access_token", "refresh_token"})
            if (reply.json.is_object() && reply.json.contains(key))
                m_secrets.push_back(reply.json[key]);
    }

    std::string userIdOf(const Json &session) { return session["user"]["id"]; }

private slots:
    // The order is fixed: the server is built over the database, and the client needs a server
    // that is running. If the start fails, Qt Test runs none of the test functions, and the
    // server's own output is shown as the reason.
    void initTestCase()
    {
        m_db = std::make_unique<TestDatabase>();
        m_server = std::make_unique<BackendProcess>(*m_db);
        QVERIFY2(m_server->start(), qPrintable(m_server->output()));
        m_client = std::make_unique<HttpsClient>(m_server->client());
    }

    void signUpAnswersASessionWithTheProfile()
    {
        const std::string email = newEmail();
        // 43 characters is the length of a SHA-256 hash in base64url without padding: 32 bytes are
        // 256 bits, and at 6 bits a character that takes 43.
        const std::string challenge(43, 'C');
        // The request carries more fields than signUp() sends, so it is posted directly and the
        // password is recorded by hand.
        m_secrets.push_back(kPassword);
        const Reply reply = m_client->post("/auth/v1/signup?redirect_to=https%3A%2F%2Fexample.com",
                                           {{"email", "  " + email + " "},
                                            {"password", kPassword},
                                            {"data", {{"first_name", "Ana"}, {"last_name", "Anić"}}},
                                            {"code_challenge", challenge},
                                            {"code_challenge_method", "s256"}});
        remember(reply);
        QVERIFY2(reply.status == 200, reply.body.c_str());
        QCOMPARE_JSON(reply.json["token_type"], Json("bearer"));
        QCOMPARE_JSON(reply.json["expires_in"], Json(3600));
        QVERIFY(reply.json["refresh_token"].is_string());
        const Json &user = reply.json["user"];
        // The address was sent with blanks around it and has to come back without them.
        QCOMPARE_JSON(user["email"], Json(email));
        QCOMPARE_JSON(user["user_metadata"]["first_name"], Json("Ana"));
        QCOMPARE_JSON(user["user_metadata"]["last_name"], Json("Anić"));
        QVERIFY(user["email_confirmed_at"].is_string());
        // Joining both columns with a slash checks challenge and method in a single scalar. The
        // join through auth.users also shows that the row belongs to the new user.
        QCOMPARE(m_db->scalar("SELECT code_challenge || '/' || code_challenge_method FROM auth.flow_states f"
                              " JOIN auth.users u ON u.id = f.user_id WHERE u.email = $1",
                              {email}),
                 challenge + "/s256");
        // Only a salted argon2id hash of the password is stored.
        const std::string stored = m_db->scalar("SELECT encrypted_password FROM auth.users WHERE email = $1", {email});
        // rfind with start position 0 can match only at the very beginning, so this is a prefix
        // test.
        QVERIFY(stored.rfind("$argon2id$", 0) == 0);
        QVERIFY(stored.find(kPassword) == std::string::npos);

        // The token from sign-up has to work at once, without a separate sign-in.
        const Reply me = m_client->get("/auth/v1/user", HttpsClient::bearer(reply.json["access_token"]));
        QVERIFY2(me.status == 200, me.body.c_str());
        QCOMPARE_JSON(me.json["id"], user["id"]);
        QCOMPARE_JSON(me.json["user_metadata"]["first_name"], Json("Ana"));
    }

    // Each row breaks one rule and keeps the others, so its code can come from that rule alone.
    // The addresses a1 to a8 fit the pattern that signUpRefusals counts afterwards.
    void signUpRefusals_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        // The body travels as text, so that the row that isn't JSON can use the same column.
        const auto row = [](const char *name, const Json &body, int status, const char *code) {
            QTest::newRow(name) << QString::fromStdString(body.dump()) << status << QString::fromLatin1(code);
        };
        // Has letters and a digit, so only the length is short. The next two rows have the eight
        // characters but lack one of the two kinds.
        row("seven characters", {{"email", "a1@example.com"}, {"password", "abcdef1"}}, 422, "weak_password");
        row("letters only", {{"email", "a2@example.com"}, {"password", "abcdefgh"}}, 422, "weak_password");
        row("digits only", {{"email", "a3@example.com"}, {"password", "12345678"}}, 422, "weak_password");
        row("e-mail without a domain point", {{"email", "ana@example"}, {"password", kPassword}}, 400,
            "email_address_invalid");
        row("no password", {{"email", "a4@example.com"}}, 400, "validation_failed");
        // The digits of the row above, but sent as a JSON number: a wrong type is answered with
        // 400, a password that breaks the rules with 422.
        row("password not text", {{"email", "a5@example.com"}, {"password", 12345678}}, 400, "validation_failed");
        row("metadata not an object", {{"email", "a6@example.com"}, {"password", kPassword}, {"data", "Ana"}}, 400,
            "validation_failed");
        row("PKCE challenge too short",
            {{"email", "a7@example.com"},
             {"password", kPassword},
             {"code_challenge", "abc"},
             {"code_challenge_method", "s256"}},
            400, "validation_failed");
        // The challenge has its full 43 characters here, which leaves the method as the only thing
        // wrong.
        row("unknown PKCE method",
            {{"email", "a8@example.com"},
             {"password", kPassword},
             {"code_challenge", std::string(43, 'a')},
             {"code_challenge_method", "md5"}},
            400, "validation_failed");
        // Added without the helper, since dump() can only produce valid JSON.
        QTest::newRow("not JSON") << QStringLiteral("email=a@example.com") << 400 << QStringLiteral("bad_json");
    }

    void signUpRefusals()
    {
        QFETCH(QString, body);
        QFETCH(int, status);
        QFETCH(QString, code);
        // postText sends the text as it stands, malformed or not.
        const Reply reply = m_client->postText("/auth/v1/signup", body.toStdString());
        EXPECT_ERROR(reply, status, code.toStdString());
        if (code == QLatin1String("weak_password"))
            QVERIFY(reply.json["weak_password"]["reasons"].is_array());
        QCOMPARE(m_db->scalar("SELECT count(*) FROM auth.users WHERE email LIKE 'a_@example.com'"), std::string("0"));
    }

    void signUpOfAKnownAddressIsRefused()
    {
        const std::string email = newEmail();
        QCOMPARE(signUp(email).status, 200);
        EXPECT_ERROR(signUp(email, kOtherPassword), 422, "user_already_exists");
        // The same address in capitals and with blanks in front must still count as known, so the
        // server has to bring addresses to one form before comparing.
        EXPECT_ERROR(signUp("  " + QString::fromStdString(email).toUpper().toStdString(), kOtherPassword), 422,
                     "user_already_exists");
        // Both refused attempts carried kOtherPassword; the first password still working shows
        // that they didn't overwrite it.
        QCOMPARE(signIn(email).status, 200);
    }

    void signUpWithConfirmationsOnAnswersTheUserOnly()
    {
        // Whether addresses are confirmed at once is a start option, so this needs its own server,
        // with its own database. The server is declared after the database and is therefore
        // destroyed first.
        TestDatabase db;
        BackendProcess::Options options;
        options.autoconfirm = false;
        BackendProcess server(db, options);
        QVERIFY2(server.start(), qPrintable(server.output()));
        HttpsClient client = server.client();

        m_secrets.push_back(kPassword);
        const Reply reply = client.post("/auth/v1/signup", {{"email", "nova@example.com"}, {"password", kPassword}});
        QVERIFY2(reply.status == 200, reply.body.c_str());
        QVERIFY(!reply.json.contains("access_token"));
        QVERIFY(reply.json["id"].is_string());
        QVERIFY(reply.json["email_confirmed_at"].is_null());
        QVERIFY(reply.json["confirmation_sent_at"].is_string());
        // The password is right; the missing confirmation alone causes the refusal.
        EXPECT_ERROR(client.post(kSignInPath, {{"email", "nova@example.com"}, {"password", kPassword}}), 400,
                     "email_not_confirmed");

        // A second sign-up of the address looks like a new one and changes nothing.
        const Reply again =
            client.post("/auth/v1/signup", {{"email", "nova@example.com"}, {"password", kOtherPassword}});
        QCOMPARE(again.status, 200);
        // The reply has a new id though no second user exists, so a caller can't tell from it that
        // the address was already taken.
        QVERIFY(again.json["id"] != reply.json["id"]);
        QCOMPARE(db.scalar("SELECT count(*) FROM auth.users"), std::string("1"));

        // Takes the place of the user's confirmation. No WHERE is needed, because the count above
        // has just shown a single user.
        db.sql().exec("UPDATE auth.users SET email_confirmed_at = now()", {});
        // Uses the first password, so it also shows that the second sign-up didn't replace it.
        const Reply confirmed = client.post(kSignInPath, {{"email", "nova@example.com"}, {"password", kPassword}});
        remember(confirmed);
        QVERIFY2(confirmed.status == 200, confirmed.body.c_str());
    }

    void testControlCreatesConfirmedAndUnconfirmedUsers()
    {
        m_secrets.push_back(kPassword);
        const Reply confirmed =
            m_client->post("/test/v1/users", {{"email", "potvrdjen@example.com"},
                                              {"password", kPassword},
                                              {"confirmed", true},
                                              {"user_metadata", {{"first_name", "Pera"}, {"last_name", "Perić"}}}});
        QVERIFY2(confirmed.status == 201, confirmed.body.c_str());
        // Creating a user this way gives no session in this test, so a normal sign-in shows that
        // the password and the confirmation were really stored.
        const Reply session = signIn("potvrdjen@example.com");
        QVERIFY2(session.status == 200, session.body.c_str());
        QCOMPARE_JSON(session.json["user"]["id"], confirmed.json["id"]);
        QCOMPARE_JSON(session.json["user"]["user_metadata"]["last_name"], Json("Perić"));

        QCOMPARE(m_client
                     ->post("/test/v1/users",
                            {{"email", "nepotvrdjen@example.com"}, {"password", kPassword}, {"confirmed", false}})
                     .status,
                 201);
        // The password matches here too, so the code must come from the confirmed flag being
        // false.
        EXPECT_ERROR(signIn("nepotvrdjen@example.com"), 400, "email_not_confirmed");
    }

    void passwordSignIn_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        // Rows with status 200 leave the code empty, as passwordSignIn reads it only for refusals.
        QTest::newRow("right password") << QStringLiteral("prijava@example.com") << QString::fromStdString(kPassword)
                                        << 200 << QString();
        QTest::newRow("address in capitals with blanks")
            << QStringLiteral("  PRIJAVA@Example.com ") << QString::fromStdString(kPassword) << 200 << QString();
        QTest::newRow("wrong password") << QStringLiteral("prijava@example.com") << QStringLiteral("Pogresna123") << 400
                                        << QStringLiteral("invalid_credentials");
        // "LOZINKA2024" against "Lozinka2024": case is ignored in the address but not in the
        // password.
        QTest::newRow("password in other case")
            << QStringLiteral("prijava@example.com") << QString::fromStdString(kPassword).toUpper() << 400
            << QStringLiteral("invalid_credentials");
        // Same status and code as a wrong password, so the answer doesn't reveal whether the
        // address has an account.
        QTest::newRow("unknown address") << QStringLiteral("niko@example.com") << QString::fromStdString(kPassword)
                                         << 400 << QStringLiteral("invalid_credentials");
        QTest::newRow("malformed address") << QStringLiteral("niko") << QString::fromStdString(kPassword) << 400
                                           << QStringLiteral("invalid_credentials");
        // The empty QString is sent as an empty password, not left out, and has to be refused as
        // invalid input and not as a wrong password.
        QTest::newRow("no password") << QStringLiteral("prijava@example.com") << QString() << 400
                                     << QStringLiteral("validation_failed");
    }

    void passwordSignIn()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(int, status);
        QFETCH(QString, code);
        // The first row to run creates the user and later ones find it, so a single row can also
        // be run by itself. scalar() gives text, hence the comparison with "0".
        if (m_db->scalar("SELECT count(*) FROM auth.users WHERE email = 'prijava@example.com'") == "0")
            QCOMPARE(signUp("prijava@example.com").status, 200);
        const Reply reply = signIn(email.toStdString(), password.toStdString());
        if (status == 200) {
            QVERIFY2(reply.status == 200, reply.body.c_str());
            // Whatever spelling was sent, the reply has the stored one.
            QCOMPARE_JSON(reply.json["user"]["email"], Json("prijava@example.com"));
            QVERIFY(reply.json["user"]["last_sign_in_at"].is_string());
        } else {
            EXPECT_ERROR(reply, status, code.toStdString());
        }
    }

    // Follows a chain of two refresh tokens. Sign-up gives the first, renewal trades it for the
    // second, and sending the first again ends the session, which takes the second down with it.
    // The order of the calls is the test: anything that needs the second token to be good has to
    // come before the first is sent again.
    void renewalRetiresTheOldToken()
    {
        const Json session = newSession();
        const std::string first = session["refresh_token"];
        const Reply renewed = refresh(first);
        QVERIFY2(renewed.status == 200, renewed.body.c_str());
        const std::string second = renewed.json["refresh_token"];
        QVERIFY(second != first);
        QCOMPARE_JSON(renewed.json["user"]["id"], session["user"]["id"]);
        QVERIFY(m_client->get("/auth/v1/user", HttpsClient::bearer(renewed.json["access_token"])).status == 200);

        // Only hashes are stored, the retired one marked as such.
        QCOMPARE(m_db->scalar("SELECT revoked FROM auth.refresh_tokens WHERE token_hash = $1",
                              {"\\x" + crypto::toHex(crypto::sha256(first))}),
                 std::string("t"));
        // Here the token's own characters are turned to hex, not its hash, and searched for inside
        // each stored value. A hit would mean the token itself was stored.
        QCOMPARE(m_db->scalar("SELECT count(*) FROM auth.refresh_tokens WHERE position($1::bytea in token_hash) > 0",
                              {"\\x" + crypto::toHex(second)}),
                 std::string("0"));

        // This refused call also has an effect: it is what makes the second token, unused until
        // now, unusable below.
        EXPECT_ERROR(refresh(first), 400, "refresh_token_already_used");
        // A retired token coming back means it was copied: the whole session's tokens are gone.
        EXPECT_ERROR(refresh(second), 400, "refresh_token_already_used");
        // A value that was never issued gets a different code from one that was retired.
        EXPECT_ERROR(refresh(crypto::base64UrlEncode(crypto::randomBytes(32))), 400, "refresh_token_not_found");
        // The missing field is reported as such, not as an unknown token.
        EXPECT_ERROR(m_client->post(kRefreshPath, Json::object()), 400, "validation_failed");
    }

    void expiredSessionIsRefused()
    {
        const Json session = newSession();
        // Moves the session's end into the past, which spares the test a wait. The access token
        // was issued for 3600 seconds and is still within its own lifetime, so its refusal shows
        // that the server also checks the session.
        m_db->sql().exec("UPDATE auth.sessions SET not_after = now() - interval '1 second' WHERE user_id = $1",
                         {userIdOf(session)});
        EXPECT_ERROR(refresh(session["refresh_token"]), 400, "session_expired");
        EXPECT_ERROR(m_client->get("/auth/v1/user", HttpsClient::bearer(session["access_token"])), 403,
                     "session_expired");
    }

    void timeBoxedSessionsEndByThemselves()
    {
        TestDatabase db;
        BackendProcess::Options options;
        // The limit is in seconds. The wait of 2500 ms below goes half a second past it; raising
        // one means raising the other.
        options.extraArguments = {QStringLiteral("--session-timebox"), QStringLiteral("2")};
        BackendProcess server(db, options);
        QVERIFY2(server.start(), qPrintable(server.output()));
        HttpsClient client = server.client();
        m_secrets.push_back(kPassword);
        const Reply session =
            client.post("/auth/v1/signup", {{"email", "kratko@example.com"}, {"password", kPassword}});
        remember(session);
        QVERIFY2(session.status == 200, session.body.c_str());
        // The end has to be fixed when the session starts, not at its first renewal.
        QVERIFY(!db.scalar("SELECT not_after FROM auth.sessions").empty());
        QTest::qWait(2500);
        EXPECT_ERROR(client.post(kRefreshPath, {{"refresh_token", session.json["refresh_token"]}}), 400,
                     "session_expired");
    }

    void bannedUserIsRefused()
    {
        std::string email;
        const Json session = newSession(&email);
        // The ban comes after the session was made, so both of its tokens are good in themselves
        // and all three ways in have to look at the user.
        m_db->sql().exec("UPDATE auth.users SET banned_until = now() + interval '1 day' WHERE id = $1",
                         {userIdOf(session)});
        EXPECT_ERROR(signIn(email), 400, "user_banned");
        EXPECT_ERROR(refresh(session["refresh_token"]), 400, "user_banned");
        EXPECT_ERROR(m_client->get("/auth/v1/user", HttpsClient::bearer(session["access_token"])), 403, "user_banned");
        // The ban is not removed but given an end in the past, which must be enough to let the
        // user in again.
        m_db->sql().exec("UPDATE auth.users SET banned_until = now() - interval '1 second' WHERE id = $1",
                         {userIdOf(session)});
        QCOMPARE(signIn(email).status, 200);
    }

    void deletedUserIsNotFound()
    {
        const Json session = newSession();
        m_db->sql().exec("DELETE FROM auth.users WHERE id = $1", {userIdOf(session)});
        // Nothing is wrong with the token's signature or lifetime; the refusal comes from looking
        // up its user.
        EXPECT_ERROR(m_client->get("/auth/v1/user", HttpsClient::bearer(session["access_token"])), 403,
                     "user_not_found");
        // The refresh token is unknown and not merely retired, so deleting the user takes the
        // tokens along.
        EXPECT_ERROR(refresh(session["refresh_token"]), 400, "refresh_token_not_found");
    }

    void refusedAccessTokens_data()
    {
        // kind selects a branch of the switch in refusedAccessTokens, where the tokens are built
        // from fresh sessions. Kind 4 has no branch of its own: the token stays empty and no
        // header is sent, hence 401 where the others get 403.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::newRow("signed with another secret") << 0 << 403 << QStringLiteral("bad_jwt");
        QTest::newRow("expired") << 1 << 403 << QStringLiteral("bad_jwt");
        QTest::newRow("another user's session") << 2 << 403 << QStringLiteral("session_not_found");
        QTest::newRow("algorithm none") << 3 << 403 << QStringLiteral("bad_jwt");
        QTest::newRow("no token") << 4 << 401 << QStringLiteral("no_authorization");
        QTest::newRow("not a token") << 5 << 403 << QStringLiteral("bad_jwt");
    }

    void refusedAccessTokens()
    {
        QFETCH(int, kind);
        QFETCH(int, status);
        QFETCH(QString, code);
        const Json victim = newSession();
        const Json attacker = newSession();
        const std::int64_t now = korvik::backend::unixNow();
        // Matches the running server's address and port, so that a token made here differs from a
        // real one only in what its row names.
        const std::string issuer = "https://127.0.0.1:" + std::to_string(m_server->port()) + "/auth/v1";
        std::string token;
        switch (kind) {
        case 0:
            // A random key of the same length as the server's, with everything else in the token
            // correct.
            token = AccessTokens(crypto::randomBytes(32), issuer, 3600).issue(victim["user"], sessionOf(victim), now);
            break;
        case 1:
            // Issued 3601 seconds ago for 3600 seconds, so it ran out one second before now.
            token = AccessTokens(m_server->secret(), issuer, 3600).issue(victim["user"], sessionOf(victim), now - 3601);
            break;
        case 2:
            // Correctly signed (as only a leaked secret could), but the victim's id with the
            // attacker's session: the session must belong to the token's user.
            token = AccessTokens(m_server->secret(), issuer, 3600).issue(victim["user"], sessionOf(attacker), now);
            break;
        case 3: {
            const std::string signedToken = victim["access_token"];
            // Cuts out the part between the first and the last dot. In "h.p.s" these are at 1 and
            // 3, so substr(2, 1) gives "p".
            const std::string payload =
                signedToken.substr(signedToken.find('.') + 1, signedToken.rfind('.') - signedToken.find('.') - 1);
            // The claims are genuine, taken from a valid token. The final dot keeps the three-part
            // form with an empty signature.
            token = crypto::base64UrlEncode(R"({"alg":"none","typ":"JWT"})") + "." + payload + ".";
            break;
        }
        case 5:
            token = "not-a-token";
            break;
        default:
            break;
        }
        // The empty token of kind 4 is recorded as well, which does no harm because the log test
        // skips short entries.
        m_secrets.push_back(token);
        const Headers headers = token.empty() ? Headers() : HttpsClient::bearer(token);
        EXPECT_ERROR(m_client->get("/auth/v1/user", headers), status, code.toStdString());
        // The body has the right current password, so the token alone can stop the change. Reading
        // and changing the user must refuse it with the same answer.
        EXPECT_ERROR(
            m_client->put("/auth/v1/user", {{"password", kOtherPassword}, {"current_password", kPassword}}, headers),
            status, code.toStdString());
        // The victim's password is unchanged.
        QCOMPARE(signIn(victim["user"]["email"]).status, 200);
    }

    void passwordUpdateSetsTheNewPassword()
    {
        std::string email;
        const Json session = newSession(&email);
        m_secrets.push_back(kOtherPassword);
        const Reply reply =
            m_client->put("/auth/v1/user", {{"password", kOtherPassword}, {"current_password", kPassword}},
                          HttpsClient::bearer(session["access_token"]));
        QVERIFY2(reply.status == 200, reply.body.c_str());
        QCOMPARE_JSON(reply.json["id"], session["user"]["id"]);
        // Both directions are needed: the old password has to stop working and the new one has to
        // start.
        EXPECT_ERROR(signIn(email, kPassword), 400, "invalid_credentials");
        QCOMPARE(signIn(email, kOtherPassword).status, 200);
        // The session that changed the password stays valid.
        QCOMPARE(m_client->get("/auth/v1/user", HttpsClient::bearer(session["access_token"])).status, 200);
    }

    void passwordUpdateRefusals_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        const auto row = [](const char *name, const Json &body, int status, const char *code) {
            QTest::newRow(name) << QString::fromStdString(body.dump()) << status << QString::fromLatin1(code);
        };
        // The current password is right in this row and the next, so the fault lies in the new
        // one.
        row("weak new password", {{"password", "kratka"}, {"current_password", kPassword}}, 422, "weak_password");
        row("same password", {{"password", kPassword}, {"current_password", kPassword}}, 422, "same_password");
        // A missing current password and a wrong one get different codes, which lets a client
        // either ask for it or report a mistake.
        row("without the current password", {{"password", kOtherPassword}}, 400, "reauthentication_needed");
        row("wrong current password", {{"password", kOtherPassword}, {"current_password", "Pogresna123"}}, 400,
            "reauthentication_not_valid");
        row("e-mail change", {{"email", "drugi@example.com"}}, 422, "validation_failed");
    }

    void passwordUpdateRefusals()
    {
        QFETCH(QString, body);
        QFETCH(int, status);
        QFETCH(QString, code);
        std::string email;
        // A new user for each row, so that a change accepted by mistake in one row can't affect
        // the next.
        const Json session = newSession(&email);
        // This password is part of a row's body, which none of the recording helpers sees.
        m_secrets.push_back("Pogresna123");
        EXPECT_ERROR(m_client->put("/auth/v1/user", Json::parse(body.toStdString()),
                                   HttpsClient::bearer(session["access_token"])),
                     status, code.toStdString());
        // Whatever the reason for the refusal, the old password must still be the valid one.
        QCOMPARE(signIn(email, kPassword).status, 200);
    }

    void signOutEndsThisSessionOnly()
    {
        std::string email;
        // Signing up and then signing in gives the same user two sessions. Only the first is
        // ended, and the second shows what must survive.
        const Json first = newSession(&email);
        const Json second = signIn(email).json;
        const Reply out =
            m_client->postText("/auth/v1/logout?scope=local", "", HttpsClient::bearer(first["access_token"]));
        QVERIFY2(out.status == 204, out.body.c_str());
        EXPECT_ERROR(m_client->get("/auth/v1/user", HttpsClient::bearer(first["access_token"])), 403,
                     "session_not_found");
        // Not found, where a renewed token is reported as already used: signing out removes the
        // session's tokens and doesn't just retire them.
        EXPECT_ERROR(refresh(first["refresh_token"]), 400, "refresh_token_not_found");
        QCOMPARE(m_client->get("/auth/v1/user", HttpsClient::bearer(second["access_token"])).status, 200);
        // This trades in the second refresh token, but the second access token goes on being used
        // below, as renewal keeps the session.
        QCOMPARE(refresh(second["refresh_token"]).status, 200);
        // Without a scope, too, only the caller's own session ends.
        const Json third = signIn(email).json;
        QCOMPARE(m_client->postText("/auth/v1/logout", "", HttpsClient::bearer(third["access_token"])).status, 204);
        QCOMPARE(m_client->get("/auth/v1/user", HttpsClient::bearer(second["access_token"])).status, 200);
        // An unknown scope is refused and not treated as the default.
        EXPECT_ERROR(
            m_client->postText("/auth/v1/logout?scope=everything", "", HttpsClient::bearer(second["access_token"])),
            400, "validation_failed");
    }

    void passwordResetRequestIsLoggedOnly()
    {
        std::string email;
        newSession(&email);
        const std::string redirect = "https://trevalo.example/password-reset/";
        // A known and an unknown address get the same status and the same empty object, so the
        // reply doesn't reveal who has an account. The difference shows only in the database and
        // in the log.
        const Reply known = m_client->post(
            "/auth/v1/recover?redirect_to=" + redirect,
            {{"email", email}, {"code_challenge", std::string(43, 'R')}, {"code_challenge_method", "s256"}});
        QVERIFY2(known.status == 200, known.body.c_str());
        QCOMPARE_JSON(known.json, Json::object());
        const Reply unknown =
            m_client->post("/auth/v1/recover?redirect_to=" + redirect, {{"email", "niko@example.com"}});
        QCOMPARE(unknown.status, 200);
        QCOMPARE_JSON(unknown.json, Json::object());
        QVERIFY(!m_db->scalar("SELECT recovery_sent_at FROM auth.users WHERE email = $1", {email}).empty());
        // A malformed address may be refused openly, since that says nothing about any account.
        EXPECT_ERROR(m_client->post("/auth/v1/recover", {{"email", "niko"}}), 400, "email_address_invalid");

        // The line names the user by id, not by address.
        const std::string userId = m_db->scalar("SELECT id FROM auth.users WHERE email = $1", {email});
        bool found = false;
        // The loop runs over a member of a temporary reply, and binding to it keeps the whole
        // reply alive until the loop ends. Entries without a user_id give an empty string and so
        // don't match. The user is new and asked once, so one entry at most decides found.
        for (const Json &entry : m_client->get("/test/v1/log").json)
            if (entry["path"] == "/auth/v1/recover" && entry.value("user_id", "") == userId)
                found = entry["query"]["redirect_to"] == redirect;
        QVERIFY(found);
    }

    void apiKeyIsRequired()
    {
        // An empty key here; below, one that is present but not the server's. Both have to give
        // 401, before the password is looked at.
        HttpsClient noKey(m_server->port(), m_server->certificateFile(), "");
        const Reply missing = noKey.post(kSignInPath, {{"email", "a@example.com"}, {"password", kPassword}});
        QCOMPARE(missing.status, 401);
        QCOMPARE_JSON(missing.json["message"], Json("No API key found in request"));
        HttpsClient wrongKey(m_server->port(), m_server->certificateFile(), "sb_publishable_other");
        QCOMPARE(wrongKey.post(kSignInPath, {{"email", "a@example.com"}, {"password", kPassword}}).status, 401);
        // The data interface checks the key too, not just the authentication endpoints.
        QCOMPARE(wrongKey.post("/rest/v1/rpc/test_whoami", Json::object()).status, 401);
    }

    void errorFormFollowsTheApiVersion()
    {
        const Json body = {{"email", "niko@example.com"}, {"password", kPassword}};
        // The version header decides the form of an error. With it, code is the text, and the
        // reply repeats the version. Without it, code is the number 400 and the text moves to
        // error_code. errorCode() would hide this difference, so the fields are read directly.
        const Reply current = m_client->post(kSignInPath, body, {{"X-Supabase-Api-Version", "2024-01-01"}});
        QCOMPARE(current.status, 400);
        QCOMPARE_JSON(current.json["code"], Json("invalid_credentials"));
        QVERIFY(current.json["message"].is_string());
        QCOMPARE(current.header("X-Supabase-Api-Version"), std::string("2024-01-01"));
        const Reply legacy = m_client->post(kSignInPath, body);
        QCOMPARE_JSON(legacy.json["code"], Json(400));
        QCOMPARE_JSON(legacy.json["error_code"], Json("invalid_credentials"));
        QVERIFY(legacy.json["msg"].is_string());
    }

    // Each fault is set up first and then used up by one call to its path. The path is given
    // without a query, yet it has to match sign-in and renewal, whose paths go on with a
    // grant_type.
    void scriptedFaultsAnswerTheNextCallOnly()
    {
        std::string email;
        newSession(&email);
        QCOMPARE(
            m_client
                ->post("/test/v1/faults", {{"path", "/auth/v1/token"}, {"status", 503}, {"code", "unexpected_failure"}})
                .status,
            204);
        EXPECT_ERROR(signIn(email), 503, "unexpected_failure");
        // The same sign-in works again, so the fault was used up by the call before.
        QCOMPARE(signIn(email).status, 200);

        QCOMPARE(
            m_client
                ->post("/test/v1/faults", {{"path", "/auth/v1/token"}, {"status", 400}, {"code", "session_expired"}})
                .status,
            204);
        // The text was never issued as a token, so session_expired can only come from the fault.
        EXPECT_ERROR(refresh("anything"), 400, "session_expired");

        // With a delay and no status, the call is held back and then answered normally.
        QCOMPARE(m_client->post("/test/v1/faults", {{"path", "/auth/v1/token"}, {"delay_ms", 800}}).status, 204);
        QElapsedTimer timer;
        // Started after the fault is in place, so only the sign-in is timed. Only a lower limit is
        // checked, as the upper one depends on the machine.
        timer.start();
        QCOMPARE(signIn(email).status, 200);
        QVERIFY(timer.elapsed() >= 800);
    }

    void testControlsNeedTheTestFlag()
    {
        TestDatabase db;
        BackendProcess::Options options;
        options.testControls = false;
        BackendProcess server(db, options);
        QVERIFY2(server.start(), qPrintable(server.output()));
        HttpsClient client = server.client();
        // Without the flag the paths answer as if they didn't exist, and the count below confirms
        // that no user was made.
        QCOMPARE(client.post("/test/v1/users", {{"email", "x@example.com"}, {"password", kPassword}}).status, 404);
        QCOMPARE(client.get("/test/v1/log").status, 404);
        QCOMPARE(db.scalar("SELECT count(*) FROM auth.users"), std::string("0"));
    }

    void secretsAreKeptForTheServerOnly()
    {
        const QString state = m_server->stateFolder() + QStringLiteral("/state");
        // The folder is open to its owner alone, and the files in it are restricted once more by
        // themselves.
        QCOMPARE(modeOf(state), mode_t(0700));
        QCOMPARE(modeOf(state + QStringLiteral("/jwt-secret")), mode_t(0600));
        QCOMPARE(modeOf(state + QStringLiteral("/tls/key.pem")), mode_t(0600));
        QCOMPARE(m_server->secret().size(), std::size_t(32));

        // A secret that others could read is refused, not used.
        TestDatabase db;
        BackendProcess server(db);
        // The first start creates the secret file. It has to be stopped before the permissions
        // change, because the check being tested is made at start.
        QVERIFY(server.start());
        server.stop();
        // Read and write for the owner plus read for others is mode 0604, one bit more than the
        // 0600 that is demanded.
        QFile::setPermissions(server.stateFolder() + QStringLiteral("/state/jwt-secret"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
        QVERIFY(!server.start());
        QVERIFY(server.output().contains(QStringLiteral("mode 0600")));
    }

    void schemaFilesApplyOnce()
    {
        TestDatabase db;
        BackendProcess server(db);
        // The same server object is started twice over one database and one state folder, so the
        // second start finds what the first left behind.
        QVERIFY(server.start());
        QVERIFY(server.output().contains(QStringLiteral("applied schema file 0001_auth.sql")));
        const std::string secret = server.secret();
        server.stop();
        QCOMPARE(server.exitCode(), 0); // SIGTERM ends it cleanly
        QVERIFY2(server.start(), qPrintable(server.output()));
        // The output still has the line of the first start, so a count of 1 means that the second
        // start applied nothing.
        QCOMPARE(server.output().count(QStringLiteral("applied schema file")), 1);
        QCOMPARE(db.scalar("SELECT count(*) FROM korvik_schema_files"), std::string("1"));
        // The secret is made once: tokens outlive a restart.
        QCOMPARE(server.secret(), secret);
    }

    // Last: every password and token this test sent or received so far.
    void requestLogHoldsNoPasswordOrToken()
    {
        // These minimums keep the search from passing because there was little to look for or to
        // look in. Run by itself, this test has recorded nothing and stops here.
        QVERIFY(m_secrets.size() > 20);
        const Reply log = m_client->get("/test/v1/log");
        QCOMPARE(log.status, 200);
        QVERIFY(log.json.size() > 50);
        QFile file(m_server->stateFolder() + QStringLiteral("/state/requests.log"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const std::string fileText = file.readAll().toStdString();
        // Shows that the file really has the requests in it before the absence of secrets is taken
        // to mean something.
        QVERIFY(fileText.find("/auth/v1/signup") != std::string::npos);
        const std::string output = m_server->output().toStdString();
        // The signing secret is raw bytes, so it is searched for as hex.
        const std::string secretHex = crypto::toHex(m_server->secret());
        for (const std::string &secret : m_secrets) {
            // An empty string is found in any text, and very short ones could turn up by chance,
            // so entries under six characters are passed over.
            if (secret.size() < 6)
                continue;
            // The three places are searched separately: the log as served, the log file, and what
            // the server process printed.
            QVERIFY2(log.body.find(secret) == std::string::npos, secret.c_str());
            QVERIFY2(fileText.find(secret) == std::string::npos, secret.c_str());
            QVERIFY2(output.find(secret) == std::string::npos, secret.c_str());
        }
        QVERIFY(fileText.find(secretHex) == std::string::npos);
        QVERIFY(output.find(secretHex) == std::string::npos);
    }

    void cleanupTestCase()
    {
        // Taken down in the reverse of the order in initTestCase, so that the server is gone
        // before the database it works on.
        m_client.reset();
        m_server.reset();
        m_db.reset();
    }

private:
    // Reads the session id from the claims of the session's own access token. The payload is cut
    // out between the first and last dot, as in refusedAccessTokens, and the signature isn't
    // checked, since the token comes straight from the server.
    static std::string sessionOf(const Json &session)
    {
        const std::string token = session["access_token"];
        std::string payload;
        crypto::base64UrlDecode(token.substr(token.find('.') + 1, token.rfind('.') - token.find('.') - 1), payload);
        return Json::parse(payload)["session_id"];
    }
};

KORVIK_TEST_GUILESS_MAIN(BackendAuthTest)
#include "backend_auth_test.moc"
