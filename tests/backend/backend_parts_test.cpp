// The backend's parts without a server: access tokens, encodings, the request log's redaction,
// the e-mail and password rules and the settings.

#include "backend/access_tokens.h"
#include "backend/api_answers.h"
#include "backend/auth_endpoints.h"
#include "backend/crypto.h"
#include "backend/request_log.h"
#include "backend/server_settings.h"
#include "test_main.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <QTest>

using namespace korvik::backend;
using Json = nlohmann::ordered_json;

// Each test calls one part directly, without network or database; the token tests also pass the
// time in, so expiry is exact. A function ending in _data fills the rows that the test of the same
// name runs through one by one. Tokens to be refused are assembled by the helpers below instead of
// AccessTokens, so that header, payload and secret can be varied separately. JSON is compared as
// its written text, which shows both sides on failure and makes the order of members count.
#define QCOMPARE_JSON(actual, expected) QCOMPARE(Json(actual).dump(), Json(expected).dump())

namespace {

// Parentheses matter: with braces this would be a string of two characters instead of 32. The
// tests' AccessTokens and the hand-made tokens share it, so a row is refused for its own defect
// and not for its key.
const std::string kSecret(32, 'k');
const std::int64_t kNow = 1760000000;

Json sampleUser()
{
    return {{"id", "0f8fad5b-d9cb-469f-a165-70867728950e"},
            {"email", "ana@example.com"},
            {"user_metadata", {{"first_name", "Ana"}}}};
}

const char *kSession = "7c9e6679-7425-40de-944b-e07fc1f90ae7";

std::string part(const Json &json)
{
    return crypto::base64UrlEncode(json.dump());
}

// Signs the encoded "header.payload" text with HMAC-SHA256 whatever algorithm the header names,
// which lets a row claim one algorithm and carry the signature of another.
std::string signedToken(const Json &header, const Json &payload, const std::string &secret)
{
    const std::string input = part(header) + "." + part(payload);
    return input + "." + crypto::base64UrlEncode(crypto::hmacSha256(secret, input));
}

// The base for the refusal rows, which change or remove one member at a time. It expires 60
// seconds after kNow, the time at which those rows are verified.
Json validPayload()
{
    return {{"sub", sampleUser()["id"]},
            {"session_id", kSession},
            {"exp", kNow + 60},
            {"aud", "authenticated"},
            {"role", "authenticated"}};
}

} // namespace

class BackendPartsTest : public QObject
{
    Q_OBJECT

private slots:
    void issuedTokenVerifiesWithItsClaims()
    {
        AccessTokens tokens(kSecret, "https://127.0.0.1:1/auth/v1", 3600);
        const std::string token = tokens.issue(sampleUser(), kSession, kNow);
        std::string failure;
        const auto claims = tokens.verify(token, kNow + 10, failure);
        QVERIFY2(claims.has_value(), failure.c_str());
        QCOMPARE(claims->userId, std::string("0f8fad5b-d9cb-469f-a165-70867728950e"));
        QCOMPARE(claims->sessionId, std::string(kSession));
        // Counted from the time of issue, not from the check ten seconds later: 1760000000 + 3600
        // = 1760003600.
        QCOMPARE(claims->expiresAt, kNow + 3600);

        std::string payload;
        // Cuts out the text between the first and the last point. In "aa.bbbb.cc" they are at 2
        // and 7, so the cut starts at 3 and is 7 - 2 - 1 = 4 long. The claims checked below are
        // read from the token itself.
        QVERIFY(crypto::base64UrlDecode(token.substr(token.find('.') + 1, token.rfind('.') - token.find('.') - 1),
                                        payload));
        const Json claimsJson = Json::parse(payload);
        QCOMPARE_JSON(claimsJson["user_metadata"]["first_name"], Json("Ana"));
        QCOMPARE_JSON(claimsJson["email"], Json("ana@example.com"));
        QCOMPARE_JSON(claimsJson["iss"], Json("https://127.0.0.1:1/auth/v1"));
    }

    void refusedTokens_data()
    {
        QTest::addColumn<QString>("token");
        const Json hs256 = {{"alg", "HS256"}, {"typ", "JWT"}};
        const std::string good = signedToken(hs256, validPayload(), kSecret);
        Json expired = validPayload();
        // Equal to the time of the check: a token is already refused in the second it expires.
        expired["exp"] = kNow;
        Json noSession = validPayload();
        noSession.erase("session_id");
        Json anon = validPayload();
        anon["role"] = "anon";
        Json textExpiry = validPayload();
        // The right moment, but as the string "1760000060": an expiry must be a number.
        textExpiry["exp"] = std::to_string(kNow + 60);
        std::string tampered = good;
        // Changes the fifth character of the payload. Choosing between A and B makes sure that it
        // really differs, while the signature still belongs to the old text.
        tampered[good.find('.') + 5] = tampered[good.find('.') + 5] == 'A' ? 'B' : 'A';

        QTest::newRow("another secret") << QString::fromStdString(
            signedToken(hs256, validPayload(), std::string(32, 'x')));
        QTest::newRow("payload changed after signing") << QString::fromStdString(tampered);
        // The closing point leaves an empty third part, so the token has the usual three parts and
        // is not refused for their number.
        QTest::newRow("algorithm none") << QString::fromStdString(part({{"alg", "none"}}) + "." + part(validPayload()) +
                                                                  ".");
        // The signature is a correct HMAC-SHA256 with the right secret, so only the algorithm
        // named in the header is left to refuse it.
        QTest::newRow("another algorithm")
            << QString::fromStdString(signedToken({{"alg", "HS512"}, {"typ", "JWT"}}, validPayload(), kSecret));
        QTest::newRow("expired") << QString::fromStdString(signedToken(hs256, expired, kSecret));
        QTest::newRow("no session") << QString::fromStdString(signedToken(hs256, noSession, kSecret));
        QTest::newRow("anonymous role") << QString::fromStdString(signedToken(hs256, anon, kSecret));
        QTest::newRow("expiry as text") << QString::fromStdString(signedToken(hs256, textExpiry, kSecret));
        QTest::newRow("two parts") << QString::fromStdString(good.substr(0, good.rfind('.')));
        QTest::newRow("four parts") << QString::fromStdString(good + ".x");
        // Keeps header and payload and replaces the signature with text that uses + and /, which
        // base64url does not have.
        QTest::newRow("not base64url") << QString::fromStdString(good.substr(0, good.rfind('.') + 1) + "a+b/");
        QTest::newRow("empty") << QString();
    }

    void refusedTokens()
    {
        QFETCH(QString, token);
        AccessTokens tokens(kSecret, "issuer", 3600);
        std::string failure;
        // Verified at exactly kNow, which the expired row depends on. A refusal must also leave a
        // reason in failure.
        QVERIFY(!tokens.verify(token.toStdString(), kNow, failure).has_value());
        QVERIFY(!failure.empty());
    }

    void base64UrlRoundTripsEveryLength()
    {
        // Lengths 0 to 39 cover the empty string and each remainder of a division by three, which
        // decides how many characters the last group has.
        for (std::size_t length = 0; length < 40; ++length) {
            const std::string bytes = crypto::randomBytes(length);
            const std::string text = crypto::base64UrlEncode(bytes);
            QVERIFY(text.find_first_of("+/=") == std::string::npos);
            std::string back;
            QVERIFY(crypto::base64UrlDecode(text, back));
            QCOMPARE(back, bytes);
        }
    }

    void base64UrlRefuses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("padding") << QStringLiteral("QQ==");
        QTest::newRow("standard alphabet") << QStringLiteral("a+b/");
        // "QUJD" is the three bytes "ABC"; the fifth character brings only six bits, too few for
        // another byte.
        QTest::newRow("one character left over") << QStringLiteral("QUJDR");
        // Two characters carry 12 bits, of which a byte uses 8. "QQ" is "A" with four zero bits
        // over, while "QR" leaves 0001. Refusing it keeps one single text for each byte string.
        QTest::newRow("bits left over") << QStringLiteral("QR");
    }

    void base64UrlRefuses()
    {
        QFETCH(QString, text);
        std::string bytes;
        QVERIFY(!crypto::base64UrlDecode(text.toStdString(), bytes));
    }

    void logRedactsSecretsAtAnyDepth()
    {
        // Secrets sit at the top, inside nested objects, under a name in mixed case and within a
        // list. The list also holds a string shaped like a token with no member name to give it
        // away.
        const Json body = {{"email", "ana@example.com"},
                           {"password", "lozinka123"},
                           {"current_password", "stara123"},
                           {"refresh_token", "abc"},
                           {"data", {{"first_name", "Ana"}, {"nested", {{"Access_Token", "x"}}}}},
                           {"list", {{{"code_verifier", "v"}}, "eyJhbGciOi.eyJzdWIiOi.c2ln"}},
                           {"p_token", nullptr},
                           {"gotrue_meta_security", {{"captcha_token", "c"}}}};
        const Json logged = RequestLog::redacted(body);
        const std::string text = logged.dump();
        // The short values are searched with their quotes, since a bare x or c could turn up in
        // other text.
        for (const char *secret : {"lozinka123", "stara123", "\"abc\"", "\"x\"", "\"v\"", "eyJhbGciOi", "\"c\""})
            QVERIFY2(text.find(secret) == std::string::npos, secret);
        // The address is personal data: the line names the user by id instead.
        QCOMPARE_JSON(logged["email"], Json("[redacted]"));
        // Keeping addresses lifts the redaction of the e-mail only; the password stays hidden.
        QCOMPARE_JSON(RequestLog::redacted(body, RequestLog::Addresses::keep)["email"], Json("ana@example.com"));
        QCOMPARE_JSON(RequestLog::redacted(body, RequestLog::Addresses::keep)["password"], Json("[redacted]"));
        QCOMPARE_JSON(logged["data"]["first_name"], Json("Ana"));
        // The name decides, not the value: even a null under a token's name is replaced.
        QCOMPARE_JSON(logged["p_token"], Json("[redacted]"));
    }

    void logKeepsOnlyTheSizeOfBodiesThatAreNotJson()
    {
        // "password=geheim1" is 16 bytes long. The text could hold a secret that redaction by
        // member name cannot find, so none of it is kept. An empty body is logged as null, not as
        // a size of 0.
        QCOMPARE_JSON(RequestLog::loggableBody("password=geheim1"), Json({{"unreadable_bytes", 16}}));
        QCOMPARE_JSON(RequestLog::loggableBody(""), Json(nullptr));
    }

    // Copying, comparing or writing a value recurses once per level: a body of brackets
    // 20,000 deep once overflowed the stack of the request log's redaction.
    void deepBodiesAreRefusedBeforeAnyWalk_data()
    {
        QTest::addColumn<std::string>("body");
        QTest::addColumn<std::string>("code"); // empty: read
        const auto arrays = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
        // objects(2) gives {"a":{"a":1}}: the number inside does not count as a level.
        const auto objects = [](int depth) {
            std::string text;
            for (int level = 0; level < depth; ++level)
                text += "{\"a\":";
            return text + "1" + std::string(depth, '}');
        };
        // The limit from both sides: the object plus 63 arrays is 64 levels and is read, one array
        // more is refused.
        QTest::newRow("64 levels are read") << "{\"a\":" + arrays(63) + "}" << std::string();
        QTest::newRow("65 levels") << "{\"a\":" + arrays(64) + "}" << std::string("validation_failed");
        QTest::newRow("objects 65 levels") << objects(65) << std::string("validation_failed");
        QTest::newRow("20,000 levels") << arrays(20000) << std::string("validation_failed");
        QTest::newRow("500,000 levels (the body cap)") << arrays(500000) << std::string("validation_failed");
        // Also broken JSON, yet the code is the one for depth: nesting must be found too deep
        // before the missing brackets are noticed. Only a shallow broken body, as in the next row,
        // gives bad_json.
        QTest::newRow("deep and not closed") << std::string(500000, '[') << std::string("validation_failed");
        QTest::newRow("shallow, not JSON") << std::string("{\"a\":[1,}") << std::string("bad_json");
    }

    void deepBodiesAreRefusedBeforeAnyWalk()
    {
        QFETCH(std::string, body);
        QFETCH(std::string, code);
        httplib::Request request;
        request.body = body;
        // Stays empty when nothing is thrown, which matches the empty code of the row that is
        // read.
        std::string refused;
        try {
            QVERIFY(jsonObjectBody(request).is_object());
        } catch (const AuthError &error) {
            QCOMPARE(error.status, 400);
            refused = error.code;
        }
        QCOMPARE(refused, code);
        // The log has to hold the same limit by itself, as it is given the raw body. The row of 65
        // levels with an object outside is logged only as its size, 5 + 128 + 1 = 134 bytes.
        const Json logged = RequestLog::loggableBody(body);
        if (code.empty())
            QVERIFY(logged.contains("a"));
        else
            QCOMPARE_JSON(logged, Json({{"unreadable_bytes", body.size()}}));
    }

    void answeredUserIdNamesTheUserOfAnAuthenticationAnswer_data()
    {
        QTest::addColumn<std::string>("answer");
        QTest::addColumn<std::string>("userId");
        const std::string user = sampleUser().dump();
        QTest::newRow("session") << R"({"access_token":"t","user":)" + user + "}"
                                 << std::string("0f8fad5b-d9cb-469f-a165-70867728950e");
        QTest::newRow("user") << std::string(R"({"id":"u1","aud":"authenticated","email":"a@example.com"})")
                              << std::string("u1");
        // An id alone does not make an answer a user, nor does a user member without an access
        // token make it a session; otherwise the log would name a user for unrelated data.
        QTest::newRow("another object with an id") << std::string(R"({"id":"p1","user":{"id":"u1"}})") << std::string();
        QTest::newRow("error") << std::string(R"({"code":"invalid_credentials","message":"x"})") << std::string();
        QTest::newRow("empty") << std::string() << std::string();
        // An answer too deep or unreadable names nobody, and must not throw or overflow the stack.
        QTest::newRow("deep") << std::string(100000, '[') << std::string();
    }

    void answeredUserIdNamesTheUserOfAnAuthenticationAnswer()
    {
        QFETCH(std::string, answer);
        QFETCH(std::string, userId);
        QCOMPARE(RequestLog::answeredUserId(answer), userId);
    }

    void emailNormalization_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("stored");
        QTest::newRow("blanks and capitals")
            << QStringLiteral("  Ana@Example.COM ") << true << QStringLiteral("ana@example.com");
        QTest::newRow("no point after the at sign") << QStringLiteral("ana@example") << false << QString();
        QTest::newRow("two at signs") << QStringLiteral("a@b@example.com") << false << QString();
        QTest::newRow("nothing before the at sign") << QStringLiteral("@example.com") << false << QString();
        QTest::newRow("blank inside") << QStringLiteral("an a@example.com") << false << QString();
        QTest::newRow("ends with a point") << QStringLiteral("ana@example.") << false << QString();
    }

    void emailNormalization()
    {
        QFETCH(QString, given);
        QFETCH(bool, valid);
        QFETCH(QString, stored);
        // A copy that can be changed, because normalizeEmail writes the stored form back into its
        // argument. After a refusal its content is not checked.
        std::string email = given.toStdString();
        QCOMPARE(AuthEndpoints::normalizeEmail(email), valid);
        if (valid)
            QCOMPARE(QString::fromStdString(email), stored);
    }

    void passwordRules_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("reasons");
        // The reasons are compared as JSON text, so their order counts: length comes before
        // characters. Seven characters are too few and eight are enough, with at least one letter
        // and one digit among them.
        QTest::newRow("seven characters") << QStringLiteral("abcdef1") << QStringLiteral("[\"length\"]");
        QTest::newRow("letters only") << QStringLiteral("abcdefgh") << QStringLiteral("[\"characters\"]");
        QTest::newRow("digits only") << QStringLiteral("12345678") << QStringLiteral("[\"characters\"]");
        QTest::newRow("short digits") << QStringLiteral("123") << QStringLiteral("[\"length\",\"characters\"]");
        QTest::newRow("seven letters and a digit") << QStringLiteral("abcdefg1") << QStringLiteral("[]");
    }

    void passwordRules()
    {
        QFETCH(QString, password);
        QFETCH(QString, reasons);
        QCOMPARE(QString::fromStdString(AuthEndpoints::weakPasswordReasons(password.toStdString()).dump()), reasons);
    }

    void testControlsOnlyOnLoopback_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("127.0.0.1") << QStringLiteral("127.0.0.1") << true;
        // Loopback is the whole 127 range, not just 127.0.0.1. Of the names only localhost is
        // allowed here; another host name is refused along with the addresses that can be reached
        // from outside.
        QTest::newRow("127.1.2.3") << QStringLiteral("127.1.2.3") << true;
        QTest::newRow("::1") << QStringLiteral("::1") << true;
        QTest::newRow("localhost") << QStringLiteral("localhost") << true;
        QTest::newRow("all addresses") << QStringLiteral("0.0.0.0") << false;
        QTest::newRow("private address") << QStringLiteral("192.168.1.10") << false;
        QTest::newRow("host name") << QStringLiteral("backend.example.com") << false;
    }

    void testControlsOnlyOnLoopback()
    {
        QFETCH(QString, host);
        QFETCH(bool, allowed);
        const std::string hostText = host.toStdString();
        // A complete set of settings, so that the host beside --test is the only thing that
        // differs between the rows.
        std::vector<std::string> words = {"korvik_backend",    "--database", "dbname=x", "--state-dir", "/tmp/x",
                                          "--publishable-key", "k",          "--host",   hostText,      "--test"};
        // Holds pointers into the strings of words, so words must stay alive and unchanged until
        // parsing is done.
        std::vector<char *> argv;
        for (auto &w : words)
            argv.push_back(w.data());
        bool accepted = true;
        try {
            // Only std::invalid_argument counts as a refusal; any other exception fails the test.
            parseServerSettings(int(argv.size()), argv.data());
        } catch (const std::invalid_argument &) {
            accepted = false;
        }
        QCOMPARE(accepted, allowed);
    }

    void settingsNeedDatabaseStateAndKey()
    {
        // Database and state folder are given, so the missing publishable key is what has to be
        // refused.
        std::vector<std::string> words = {"korvik_backend", "--database", "dbname=x", "--state-dir", "/tmp/x"};
        std::vector<char *> argv;
        for (auto &w : words)
            argv.push_back(w.data());
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, parseServerSettings(int(argv.size()), argv.data()));
    }
};

KORVIK_TEST_GUILESS_MAIN(BackendPartsTest)
#include "backend_parts_test.moc"
