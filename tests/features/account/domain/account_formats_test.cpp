// The texts the account feature reads from the backend and the credential store: session
// texts and their user, error answers, PIN records and remembered accounts.

#include "features/account/domain/account_failure.h"
#include "features/account/domain/auth_error_body.h"
#include "features/account/domain/auth_session.h"
#include "features/account/domain/known_accounts.h"
#include "features/account/domain/pin_record.h"
#include "test_main.h"

using namespace korvik::account;

// Pins the formats by exact comparison: where a stored text is checked, the order of its members
// counts as well as their values. Malformed input is expected to end in one of three ways,
// depending on the reader: no value, empty fields or a particular exception type.
class AccountFormatsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sessionUser_data();
    void sessionUser();
    void sessionReadsTokensEndAndUser();
    void sessionWithoutTokenOrUserIsRefused_data();
    void sessionWithoutTokenOrUserIsRefused();
    void errorBodies_data();
    void errorBodies();
    void pinRecordRoundTrip();
    void knownAccountsKeepTheirOrder();
    void failureCarriesItsCode();
    void installationIdBits();
};

// Looking up the user never throws: text that is not JSON or has the wrong shape simply yields no
// user.
void AccountFormatsTest::sessionUser_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("user"); // empty: none
    QTest::newRow("a user") << R"({"user":{"id":"u-1","email":"a@b.rs"}})"
                            << "u-1";
    QTest::newRow("not JSON") << "session" << QString();
    QTest::newRow("no user object") << R"({"user":"u-1"})" << QString();
    QTest::newRow("empty id") << R"({"user":{"id":""}})" << QString();
    // A numeric id is not converted to the text "12"; it counts as missing.
    QTest::newRow("a number as id") << R"({"user":{"id":12}})" << QString();
    QTest::newRow("an array") << R"([{"user":{"id":"u-1"}}])" << QString();
}

void AccountFormatsTest::sessionUser()
{
    QFETCH(QString, text);
    QFETCH(QString, user);
    // A missing user becomes an empty string, which is how the rows write "none".
    QCOMPARE(sessionUserOf(text).value_or(QString()), user);
}

void AccountFormatsTest::sessionReadsTokensEndAndUser()
{
    // Mixes members the session keeps with ones it must drop or ignore: app_metadata,
    // provider_token and a last name that is a number.
    const QString text =
        QStringLiteral(R"({"access_token":"at","token_type":"bearer","expires_in":3600,"refresh_token":"rt",)"
                       R"("user":{"id":"u-1","email":"ana@example.com","email_confirmed_at":"2025-01-01T00:00:00Z",)"
                       R"("user_metadata":{"first_name":"Ana","last_name":7},"app_metadata":{"provider":"email"}},)"
                       R"("provider_token":{"a":[1]}})");
    // The second argument is the current time in seconds. The answer has no expires_at, so the end
    // is 1000 + 3600 = 4600.
    const AuthSession session = AuthSession::parse(text, 1000);
    QCOMPARE(session.accessToken(), QStringLiteral("at"));
    QCOMPARE(session.refreshToken(), QStringLiteral("rt"));
    QCOMPARE(session.expiresAt(), std::optional<qint64>(4600)); // filled in from expires_in
    QCOMPARE(session.user().id, QStringLiteral("u-1"));
    QCOMPARE(session.user().email, QStringLiteral("ana@example.com"));
    QVERIFY(session.user().emailConfirmed);
    QCOMPARE(session.user().firstName, std::optional<QString>(QStringLiteral("Ana")));
    // A name of the wrong type reads as absent and does not make the session fail.
    QCOMPARE(session.user().lastName, std::optional<QString>());
    // The margin of 10 seconds moves the end from 4600 to 4590. At 4589 the session still holds,
    // and at exactly 4590 it counts as expired.
    QVERIFY(!session.isExpired(4589, 10));
    QVERIFY(session.isExpired(4590, 10));
    // The stored form keeps the members the program reads and gains the end.
    const AuthSession again = AuthSession::parse(session.toText(), 99999);
    // The stored expires_at wins over expires_in. Counting again from 99999 would give 103599 and
    // prolong the session each time it is read.
    QCOMPARE(again.expiresAt(), std::optional<qint64>(4600));
    QCOMPARE(session.toText(),
             QStringLiteral(R"({"access_token":"at","token_type":"bearer","expires_in":3600,"expires_at":4600,)"
                            R"("refresh_token":"rt","user":{"id":"u-1","email":"ana@example.com",)"
                            R"("email_confirmed_at":"2025-01-01T00:00:00Z","user_metadata":{"first_name":"Ana"}}})"));
    QCOMPARE(again.toText(), session.toText());
    QCOMPARE(sessionEmailOf(session.toText()), std::optional<QString>(QStringLiteral("ana@example.com")));
}

// Both an access token and a user with an id are required; a session lacking either is refused as
// a whole.
void AccountFormatsTest::sessionWithoutTokenOrUserIsRefused_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("not JSON") << "{";
    QTest::newRow("no access token") << R"({"user":{"id":"u"}})";
    QTest::newRow("no user") << R"({"access_token":"at"})";
    QTest::newRow("a user without id") << R"({"access_token":"at","user":{}})";
    QTest::newRow("a list") << "[]";
    QTest::newRow("30,000 levels") << QString(30000, QLatin1Char('[')) + QString(30000, QLatin1Char(']'));
    // Token and id are present and the brackets balance, so the depth alone causes the refusal. It
    // must arrive as an ordinary error, not as an exhausted stack.
    QTest::newRow("a session with a member 30,000 levels deep") << R"({"access_token":"at","user":{"id":"u","x":)" +
                                                                       QString(30000, QLatin1Char('[')) +
                                                                       QString(30000, QLatin1Char(']')) + "}}";
}

void AccountFormatsTest::sessionWithoutTokenOrUserIsRefused()
{
    QFETCH(QString, text);
    // The exception type is part of the contract: another type would fail the test.
    QVERIFY_THROWS_EXCEPTION(korvik::FormatError, AuthSession::parse(text, 0));
}

void AccountFormatsTest::errorBodies_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("current form") << QByteArray(R"({"code":"invalid_credentials","message":"Invalid login"})")
                                  << "invalid_credentials"
                                  << "Invalid login";
    // Here "code" is the number 400 and the name stands in error_code, so the reader must not take
    // the number as the code.
    QTest::newRow("older form") << QByteArray(R"({"code":400,"error_code":"weak_password","msg":"Weak"})")
                                << "weak_password"
                                << "Weak";
    QTest::newRow("OAuth form") << QByteArray(R"({"error":"invalid_grant","error_description":"Bad token"})")
                                << "invalid_grant"
                                << "Bad token";
    // A body that is not JSON gives empty fields and no exception, so the caller can still handle
    // the failed request.
    QTest::newRow("a proxy's HTML") << QByteArray("<html>502</html>") << QString() << QString();
    QTest::newRow("empty") << QByteArray() << QString() << QString();
}

void AccountFormatsTest::errorBodies()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, code);
    QFETCH(QString, message);
    const AuthErrorBody error = AuthErrorBody::parse(body);
    QCOMPARE(error.code, code);
    QCOMPARE(error.message, message);
}

void AccountFormatsTest::pinRecordRoundTrip()
{
    const QString text = QStringLiteral(
        R"({"salt":"c2FsdA==","hash":"aGFzaA==","device":"d-1","failures":3,"locked_until":"2025-03-01T09:15:00.000Z"})");
    const PinRecord record = PinRecord::parse(text);
    QCOMPARE(record.failures, 3);
    // Writing gives back the very same text, including the member order and the milliseconds of
    // the lock time.
    QCOMPARE(record.toText(), text);
    QCOMPARE(record.lockEnd(), std::optional<korvik::DateTime>(korvik::DateTime::utc(2025, 3, 1, 9, 15)));
    PinRecord unreadable = record;
    // A lock time that is not a date yields no lock end and does not throw.
    unreadable.lockedUntil = QStringLiteral("sutra");
    QVERIFY(!unreadable.lockEnd());
    // A missing device and count read as none.
    const PinRecord bare = PinRecord::parse(QStringLiteral(R"({"salt":"","hash":""})"));
    QCOMPARE(bare.device, QString());
    QCOMPARE(bare.failures, 0);
}

void AccountFormatsTest::knownAccountsKeepTheirOrder()
{
    // "z" comes before "a" on purpose: a container sorted by key would reverse them and fail the
    // comparisons below.
    KnownAccounts known = KnownAccounts::parse(QStringLiteral(R"({"z":"z@x.rs","a":"a@x.rs"})"));
    known.set(QStringLiteral("m"), QStringLiteral("m@x.rs"));
    // Setting a known id replaces its address in place, while the new id "m" goes to the end.
    known.set(QStringLiteral("z"), QStringLiteral("novi@x.rs"));
    QCOMPARE(known.toText(), QStringLiteral(R"({"z":"novi@x.rs","a":"a@x.rs","m":"m@x.rs"})"));
    known.remove(QStringLiteral("a"));
    QCOMPARE(known.toText(), QStringLiteral(R"({"z":"novi@x.rs","m":"m@x.rs"})"));
    // Having no stored text at all is a normal state and gives an empty list.
    QVERIFY(KnownAccounts::parse(std::nullopt).entries().isEmpty());
    // The two refusals differ: a list in place of the object is a format error, while an entry
    // whose address is not text is a type error.
    QVERIFY_THROWS_EXCEPTION(korvik::FormatError, KnownAccounts::parse(QStringLiteral("[]")));
    QVERIFY_THROWS_EXCEPTION(korvik::TypeError, KnownAccounts::parse(QStringLiteral(R"({"a":null})")));
}

void AccountFormatsTest::failureCarriesItsCode()
{
    // The variable does not hide the namespace of the same name, because a name before "::" is
    // looked up only among namespaces, types and templates.
    const AccountFailure failure(failure::network);
    QCOMPARE(failure.code(), QStringLiteral("NETWORK"));
    QCOMPARE(failure.message(), QStringLiteral("Account: NETWORK"));
    QVERIFY(!failure.isUserText()); // a screen maps the code; the text never shows
    QCOMPARE(failure.kind(), QStringLiteral("AccountFailure"));
}

// All ones and all zeros together show which bits are fixed. Byte 6 keeps its low four bits under
// a 4, so 0xFF becomes 4f and 0x00 becomes 40; byte 8 keeps its low six bits under binary 10,
// giving bf and 80. The other bytes pass through unchanged, as in a version 4 UUID.
void AccountFormatsTest::installationIdBits()
{
    QCOMPARE(formatInstallationId(QByteArray(16, char(0xFF))), QStringLiteral("ffffffff-ffff-4fff-bfff-ffffffffffff"));
    QCOMPARE(formatInstallationId(QByteArray(16, char(0x00))), QStringLiteral("00000000-0000-4000-8000-000000000000"));
}

KORVIK_TEST_GUILESS_MAIN(AccountFormatsTest)
#include "account_formats_test.moc"
