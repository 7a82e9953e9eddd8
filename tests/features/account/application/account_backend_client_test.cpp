// Our hosted-backend client and SupabaseAccountBackend against the real account backend on
// the run's private cluster: every operation, each error code as its AccountFailure code,
// the 12-second limit, and the entries the session store writes.

#include "core/platform/memory_credential_store.h"
#include "features/account/application/account_providers.h"
#include "features/account/application/supabase_account_backend.h"
#include "features/account/data/auth_client.h"
#include "features/account/data/platform_account_store.h"
#include "features/account/domain/account_failure.h"
#include "features/account/domain/auth_session.h"
#include "live_backend.h"
#include "task_wait.h"
#include "test_main.h"

#include <stdexcept>

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSignalSpy>

using namespace korvik::account;
using korvik::backendtest::Json;
using korvik::testsupport::AccountClientSide;
using korvik::testsupport::LiveBackend;
using korvik::testsupport::waitForTask;

namespace {

// Each account in these tests is created or signed up with this password. kNewPassword is only the
// target of a change, so signing in with it works for a user only after changePassword has gone
// through.
const QString kPassword = QStringLiteral("Lozinka2024");
const QString kNewPassword = QStringLiteral("Nova2025lozinka");

// The code of the AccountFailure the task fails with; "" when it succeeds, the kind of any
// other failure in brackets.
QString failureOf(QCoro::Task<> task)
{
    try {
        // Waiting for the task rethrows what it failed with, which is what the handlers below turn
        // into text. An exception that fits neither handler is passed on to Qt Test.
        waitForTask(std::move(task));
        return QString();
    } catch (const AccountFailure &failure) {
        return failure.code();
    } catch (const korvik::Error &error) {
        // The brackets keep an unrelated error from passing for an account code: a text that is no
        // session gives "[FormatError]", which no AccountFailure row can match by accident.
        return QLatin1Char('[') + error.kind() + QLatin1Char(']');
    }
}

// The stored session text with its end moved into the past, as a session restored long after
// it was saved.
QString ended(const QString &text)
{
    Json session = Json::parse(text.toStdString());
    // As a Unix time in seconds, 1000 is 00:16:40 on 1 January 1970, so the session is over
    // whatever the machine's clock says. The tokens and the user stay as they were, so the refresh
    // token can still be tried.
    session["expires_at"] = 1000;
    return QString::fromStdString(session.dump());
}

// Gives the session text with one member of its "user" object replaced. A null value removes the
// member instead of storing JSON null, so the result looks like a session that never had it;
// restoreUnconfirmed takes out "email_confirmed_at" this way.
QString withUser(const QString &text, const char *member, const Json &value)
{
    Json session = Json::parse(text.toStdString());
    if (value.is_null())
        session["user"].erase(member);
    else
        session["user"][member] = value;
    return QString::fromStdString(session.dump());
}

// Ties a row of errorCodes_data to the call made for it in the switch of errorCodes. A new value
// needs both a row and a case; a row without a case ends in the std::logic_error behind the
// switch.
enum class Operation {
    signInWrongPassword,
    signInUnconfirmed,
    signUpNameTooLong,
    signUpBlankLastName,
    changeWrongCurrent,
    changeWeak,
    changeSame,
    changeReauthNeeded,
    changeReauthNotValid,
    changeOtherUpdateError,
    changeOtherSignInError,
    changeGatewayDown,
    changeSignedOut,
    reauthWrong,
    reauthEmpty,
    restoreRevoked,
    restoreBanned,
    restoreUnexpectedError,
    restoreUnconfirmed,
    restoreOtherUser,
    restoreWithoutRefreshToken,
    restoreNotASession,
};

// One row of errorCodes: what is done, the code it must give and whether the backend may
// see any request of it.
struct ErrorCase
{
    Operation operation;
    // Compared with the text of failureOf, so it is either a bare AccountFailure code or the kind
    // of another error in brackets.
    QString code;
    // True makes errorCodes demand that the request count did not move. False demands nothing: the
    // row then does not check whether a request went out.
    bool sendsNothing = false;
};

} // namespace

// Lets Qt Test carry an ErrorCase from addColumn to QFETCH. The macro has to stand at global
// scope, so it comes after the unnamed namespace is closed.
Q_DECLARE_METATYPE(ErrorCase)

class AccountBackendClientTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void signUpSignsInAndRemembersTheAccount();
    void signInWritesTheNamespacedKeys();
    // Qt Test finds this by the _data ending and runs errorCodes once for each row added here.
    void errorCodes_data();
    void errorCodes();
    void namesOfSixtyCharactersAreSent();
    void stalledBackendGivesNetworkWithinTheLimit();
    void unreachableBackendGivesNetwork();
    void restoreRenewsAnEndedSession();
    void restoreWhileOfflineKeepsTheStoredSession();
    void clientRenewsBeforeTheEnd();
    void passwordChangeAndReauthentication();
    void signOutEndsTheSessionHereAndAtTheBackend();
    void resetPasswordAsksWithTheRedirectAndAVerifier();

private:
    QString newEmail() { return QStringLiteral("korisnik%1@example.com").arg(++m_counter); }
    // A signed-in client side of a new confirmed user.
    AccountClientSide signedIn(QString *userId = nullptr, QString *email = nullptr);
    // The backend is shared, so the number by itself also covers earlier tests; compare a count
    // taken before an operation with one taken after it. The cast gives QCOMPARE two operands of
    // the same signed type.
    qsizetype authRequestCount() { return qsizetype(m_backend->authRequests().size()); }
    // Gives an empty text while nothing has been logged, so it can be polled from the start
    // without reading the back of an empty list. The log is fetched once, so the check and the
    // read see the same list.
    QString lastAuthPath()
    {
        const auto requests = m_backend->authRequests();
        return requests.empty() ? QString() : QString::fromStdString(requests.back()["path"].get<std::string>());
    }

    // Started once in initTestCase and used by most functions. A test that stops its server or
    // needs other start options makes its own LiveBackend instead of touching this one.
    std::unique_ptr<LiveBackend> m_backend;
    int m_counter = 0;
};

// Runs once before the first test function. When the start fails, Qt Test runs none of the
// functions, and the server's own output becomes the failure message.
void AccountBackendClientTest::initTestCase()
{
    m_backend = std::make_unique<LiveBackend>();
    QVERIFY2(m_backend->start(), qPrintable(m_backend->output()));
}

// Creates the user at the backend and then signs in through a fresh client side, so the sign-in is
// the last step; errorCodes counts on that when it waits for "/auth/v1/token" as the latest path.
// Either out parameter may be null when the caller has no use for it.
AccountClientSide AccountBackendClientTest::signedIn(QString *userId, QString *email)
{
    const QString address = newEmail();
    const QString id = m_backend->createUser(address, kPassword);
    AccountClientSide side = AccountClientSide::over(m_backend->endpoint());
    waitForTask(side.backend->signIn(address, kPassword));
    if (userId)
        *userId = id;
    if (email)
        *email = address;
    return side;
}

void AccountBackendClientTest::signUpSignsInAndRemembersTheAccount()
{
    AccountClientSide side = AccountClientSide::over(m_backend->endpoint());
    QSignalSpy users(side.backend.get(), &AccountBackend::userChanged);
    // The spaces and capitals are there to be dealt with. The request must carry the address
    // without its spaces but with its capitals, the remembered account must have it in lower case,
    // and the names must lose their outer spaces only.
    waitForTask(side.backend->signUpWithProfile(QStringLiteral("  Nova.Korisnica@Example.com "), kPassword,
                                                QStringLiteral("  Jelena "), QStringLiteral(" Jovanović  ")));
    const QString id = side.backend->currentUserId();
    QVERIFY(!id.isEmpty());
    // One sign-up must give one userChanged. A second signal, for instance one from the client's
    // event and one from the call itself, would fail here.
    QCOMPARE(users.size(), 1);
    QCOMPARE(users.at(0).at(0).toString(), id);
    QCOMPARE(side.backend->firstName(), std::optional<QString>(QStringLiteral("Jelena")));
    QCOMPARE(side.backend->lastName(), std::optional<QString>(QStringLiteral("Jovanović")));
    QCOMPARE(side.backend->displayName(), QStringLiteral("Jelena Jovanović"));

    // The sign-up is still the last request, which shows that the session came with its answer and
    // that no separate sign-in followed.
    const Json signUp = m_backend->authRequests().back();
    QCOMPARE(signUp["path"].get<std::string>(), std::string("/auth/v1/signup"));
    QCOMPARE(signUp["body"]["email"].get<std::string>(), std::string("Nova.Korisnica@Example.com"));
    // Comparing the whole object as text also rules out any further member in the profile data,
    // which checks of the single names would let through.
    QCOMPARE(signUp["body"]["data"].dump(), std::string(R"({"first_name":"Jelena","last_name":"Jovanović"})"));
    // A SHA-256 digest is 32 bytes or 256 bits, and 256 / 6 rounded up gives the 43 characters the
    // pattern below asks for. The "=" padding of plain base64 would not match it.
    QCOMPARE(signUp["body"]["code_challenge_method"].get<std::string>(), std::string("s256"));

    // These keys come without the namespace, while credentials->entries() gives them in full as
    // signInWritesTheNamespacedKeys checks. The comparison of keys depends on their order, so the
    // expected list is alphabetical.
    const auto entries = side.entries();
    // Signed in at once, so the verifier is spent and gone from the store.
    QCOMPARE(entries.keys(), (QStringList{"active-user", "known-accounts", "session." + id}));
    QCOMPARE(entries.value("active-user"), id);
    QCOMPARE(entries.value("known-accounts"), QStringLiteral(R"({"%1":"nova.korisnica@example.com"})").arg(id));
    QCOMPARE(sessionUserOf(entries.value("session." + id)), std::optional<QString>(id));
    // The challenge is the SHA-256 of the verifier in base64url.
    QVERIFY(QRegularExpression(QStringLiteral("^[A-Za-z0-9_-]{43}$"))
                .match(QString::fromStdString(signUp["body"]["code_challenge"].get<std::string>()))
                .hasMatch());
}

void AccountBackendClientTest::signInWritesTheNamespacedKeys()
{
    QString id;
    QString email;
    AccountClientSide side = signedIn(&id, &email);
    QCOMPARE(side.backend->currentUserId(), id);
    // Exactly these keys, each under the namespace and a point.
    QCOMPARE(side.credentials->entries().keys(), (QStringList{korvik::testsupport::kLiveNamespace + ".active-user",
                                                              korvik::testsupport::kLiveNamespace + ".known-accounts",
                                                              korvik::testsupport::kLiveNamespace + ".session." + id}));
    const auto entries = side.entries();
    QCOMPARE(entries.value("known-accounts"), QStringLiteral(R"({"%1":"%2"})").arg(id, email));
    const Json session = Json::parse(entries.value("session." + id).toStdString());
    QCOMPARE(QString::fromStdString(session["user"]["id"].get<std::string>()), id);
    // The stored session and the one the client works with must be the same. If the store lagged
    // behind, the next run would restore tokens the client had already given up.
    QCOMPARE(QString::fromStdString(session["access_token"].get<std::string>()),
             side.client->currentSession()->accessToken());
    // The end of the session must be stored as a whole number, not as text or a fraction; ended()
    // puts a whole number in the same place.
    QVERIFY(session["expires_at"].is_number_integer());
}

void AccountBackendClientTest::errorCodes_data()
{
    // The column name has to equal the variable name in QFETCH, which looks the value up by that
    // text at run time.
    QTest::addColumn<ErrorCase>("row");
    const auto row = [](const char *name, Operation operation, const char *code, bool sendsNothing = false) {
        QTest::newRow(name) << ErrorCase{operation, QString::fromLatin1(code), sendsNothing};
    };
    row("sign-in: wrong password", Operation::signInWrongPassword, "AUTH_REQUIRED");
    row("sign-in: e-mail not confirmed", Operation::signInUnconfirmed, "AUTH_REQUIRED");
    // 61 characters is the first length refused; namesOfSixtyCharactersAreSent shows that 60 still
    // goes out. The name is checked before a request is made, hence the true at the end.
    row("sign-up: a first name of 61 characters", Operation::signUpNameTooLong, "PROFILE_REQUIRED", true);
    row("sign-up: a blank last name", Operation::signUpBlankLastName, "PROFILE_REQUIRED", true);
    row("change: wrong current password", Operation::changeWrongCurrent, "CURRENT_PASSWORD_INVALID");
    row("change: weak password", Operation::changeWeak, "WEAK_PASSWORD");
    row("change: the same password", Operation::changeSame, "SAME_PASSWORD");
    // Two different answers of the backend, this one and the "not valid" one in the next row, lead
    // to the same account code.
    row("change: reauthentication needed", Operation::changeReauthNeeded, "PASSWORD_REAUTH_REQUIRED");
    row("change: reauthentication not valid", Operation::changeReauthNotValid, "PASSWORD_REAUTH_REQUIRED");
    row("change: another refusal of the update", Operation::changeOtherUpdateError, "PASSWORD_CHANGE_FAILED");
    row("change: another refusal of the sign-in", Operation::changeOtherSignInError, "PASSWORD_CHANGE_FAILED");
    // A 503 from the token endpoint counts as a connection problem, whereas the 429 in the row
    // above is a refusal and gives PASSWORD_CHANGE_FAILED. Neither may be reported as a wrong
    // current password.
    row("change: the gateway is down", Operation::changeGatewayDown, "NETWORK");
    row("change: nobody signed in", Operation::changeSignedOut, "AUTH_REQUIRED", true);
    row("reauthentication: wrong password", Operation::reauthWrong, "CURRENT_PASSWORD_INVALID");
    row("reauthentication: empty password", Operation::reauthEmpty, "AUTH_REQUIRED", true);
    row("restore: a session signed out", Operation::restoreRevoked, "AUTH_REQUIRED");
    row("restore: a banned user", Operation::restoreBanned, "AUTH_REQUIRED");
    row("restore: an unexpected error", Operation::restoreUnexpectedError, "AUTH_CHECK_UNAVAILABLE");
    // This row and the next two are settled from the stored text alone, so the backend is not
    // asked. The user then has to give the password, as the PIN cannot bring such a session back.
    row("restore: e-mail never confirmed", Operation::restoreUnconfirmed, "PIN_PASSWORD_REQUIRED", true);
    row("restore: another user's session", Operation::restoreOtherUser, "PIN_PASSWORD_REQUIRED", true);
    row("restore: no refresh token", Operation::restoreWithoutRefreshToken, "PIN_PASSWORD_REQUIRED", true);
    row("restore: not a session", Operation::restoreNotASession, "[FormatError]", true);
}

void AccountBackendClientTest::errorCodes()
{
    QFETCH(ErrorCase, row);
    QString id;
    QString email;
    AccountClientSide side = signedIn(&id, &email);
    // Has to be read before the sign-out below, which removes the session entry from the store.
    // restoreRevoked needs the text of a session that existed and was then ended.
    const QString stored = side.entries().value("session." + id);
    bool signedOut = false;
    if (row.operation == Operation::restoreRevoked || row.operation == Operation::changeSignedOut) {
        waitForTask(side.backend->signOut());
        signedOut = true;
    }
    // The server logs a request after its answer went out, so the set-up's last request can reach
    // the log after the client saw its answer; counting before that would blame the operation.
    const QString setUpPath = signedOut ? QStringLiteral("/auth/v1/logout") : QStringLiteral("/auth/v1/token");
    QTRY_COMPARE(lastAuthPath(), setUpPath);
    const qsizetype before = authRequestCount();
    // Made here and run at once (tasks start when they are made), after the set-up above.
    const auto run = [&]() -> QCoro::Task<> {
        // The lambda returns a task but is no coroutine itself, so a fault or a user set up in a
        // case is in place before the backend call of that case begins. The locals it captures by
        // reference outlive the wait in failureOf.
        switch (row.operation) {
        case Operation::signInWrongPassword:
            return side.backend->signIn(email, QStringLiteral("Pogresna1"));
        case Operation::signInUnconfirmed: {
            const QString address = newEmail();
            // The false leaves the address unconfirmed. The password is the right one, so the
            // refusal can only be about the confirmation.
            m_backend->createUser(address, kPassword, false);
            return side.backend->signIn(address, kPassword);
        }
        case Operation::signUpNameTooLong:
            return side.backend->signUpWithProfile(newEmail(), kPassword, QString(61, QLatin1Char('a')),
                                                   QStringLiteral("Anić"));
        case Operation::signUpBlankLastName:
            return side.backend->signUpWithProfile(newEmail(), kPassword, QStringLiteral("Ana"), QStringLiteral("  "));
        case Operation::changeWrongCurrent:
            return side.backend->changePassword(QStringLiteral("Pogresna1"), kNewPassword);
        case Operation::changeWeak:
            // The current password is right, so the check of it passes and the refusal is about
            // the new one. The same holds for changeSame below.
            return side.backend->changePassword(kPassword, QStringLiteral("kratka"));
        case Operation::changeSame:
            return side.backend->changePassword(kPassword, kPassword);
        case Operation::changeReauthNeeded:
            // The fault sits on the update endpoint alone. The current password is checked through
            // "/auth/v1/token", so the change gets as far as the update before it is refused.
            m_backend->fault("/auth/v1/user", 400, "reauthentication_needed");
            return side.backend->changePassword(kPassword, kNewPassword);
        case Operation::changeReauthNotValid:
            m_backend->fault("/auth/v1/user", 400, "reauthentication_not_valid");
            return side.backend->changePassword(kPassword, kNewPassword);
        case Operation::changeOtherUpdateError:
            m_backend->fault("/auth/v1/user", 422, "validation_failed");
            return side.backend->changePassword(kPassword, kNewPassword);
        case Operation::changeOtherSignInError:
            // Here the fault hits the check of the current password, the first request of a
            // change. Although that sign-in fails, the code must not be CURRENT_PASSWORD_INVALID,
            // since the password was not what was refused.
            m_backend->fault("/auth/v1/token", 429, "over_request_rate_limit");
            return side.backend->changePassword(kPassword, kNewPassword);
        case Operation::changeGatewayDown:
            m_backend->fault("/auth/v1/token", 503, "unexpected_failure");
            return side.backend->changePassword(kPassword, kNewPassword);
        case Operation::changeSignedOut:
            return side.backend->changePassword(kPassword, kNewPassword);
        case Operation::reauthWrong:
            return side.backend->reauthenticate(QStringLiteral("Pogresna1"));
        case Operation::reauthEmpty:
            return side.backend->reauthenticate(QString());
        case Operation::restoreRevoked:
            // Moving the end into the past forces a renewal, so the backend has to be asked and
            // can refuse the refresh token of the session signed out above.
            return side.backend->restoreAccountSession(id, ended(stored));
        case Operation::restoreBanned:
            // The ban is written straight into the database, after the sign-in of the set-up,
            // which a banned user would not get through. One day ahead keeps it in force for the
            // whole test.
            m_backend->database().scalar("UPDATE auth.users SET banned_until = now() + interval '1 day' WHERE id = $1",
                                         {id.toStdString()});
            return side.backend->restoreAccountSession(id, ended(stored));
        case Operation::restoreUnexpectedError:
            m_backend->fault("/auth/v1/token", 500, "unexpected_failure");
            return side.backend->restoreAccountSession(id, ended(stored));
        case Operation::restoreUnconfirmed:
            return side.backend->restoreAccountSession(id, withUser(stored, "email_confirmed_at", Json()));
        case Operation::restoreOtherUser:
            // An id other than the one inside the stored session. The text itself is valid and
            // unchanged, so the mismatch is the sole reason for the refusal.
            return side.backend->restoreAccountSession(QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7"), stored);
        case Operation::restoreWithoutRefreshToken: {
            // Edited by hand because withUser reaches only into the "user" object, and the refresh
            // token is a member of the session itself.
            Json session = Json::parse(stored.toStdString());
            session.erase("refresh_token");
            return side.backend->restoreAccountSession(id, QString::fromStdString(session.dump()));
        }
        case Operation::restoreNotASession:
            // JSON cut off after the colon, so it fails while being parsed, before any of the
            // session's members can be looked at.
            return side.backend->restoreAccountSession(id, QStringLiteral("{\"user\":"));
        }
        // The switch has no default, so a compiler can warn about an Operation without a case.
        // This line is for a value that still gets past it.
        throw std::logic_error("unknown operation");
    };
    QCOMPARE(failureOf(run()), row.code);
    if (row.sendsNothing)
        QCOMPARE(authRequestCount(), before);
    if (row.operation == Operation::changeWrongCurrent) {
        // The wrong password stops the change before any update is sent.
        const Json last = m_backend->authRequests().back();
        QCOMPARE(last["path"].get<std::string>(), std::string("/auth/v1/token"));
    }
}

void AccountBackendClientTest::namesOfSixtyCharactersAreSent()
{
    AccountClientSide side = AccountClientSide::over(m_backend->endpoint());
    // At the limit in characters but 120 bytes in UTF-8, so a limit counted in bytes would refuse
    // this name.
    const QString sixty(60, QChar(0x17E)); // ž: one character, two bytes
    waitForTask(side.backend->signUpWithProfile(newEmail(), kPassword, sixty, QStringLiteral("Anić")));
    QVERIFY(!side.backend->currentUserId().isEmpty());
    const Json signUp = m_backend->authRequests().back();
    QCOMPARE(QString::fromStdString(signUp["body"]["data"]["first_name"].get<std::string>()), sixty);
}

void AccountBackendClientTest::stalledBackendGivesNetworkWithinTheLimit()
{
    const QString email = newEmail();
    m_backend->createUser(email, kPassword);
    AccountClientSide side = AccountClientSide::over(m_backend->endpoint());
    // The delay of 14000 ms is two seconds longer than the 12-second limit, so the client has to
    // give up by itself before any answer can arrive.
    m_backend->fault("/auth/v1/token", 0, {}, 14000);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(failureOf(side.backend->signIn(email, kPassword)), QStringLiteral("NETWORK"));
    const qint64 elapsed = clock.elapsed();
    // The lower bound shows that the client really waited and did not fail at once for another
    // reason; the upper bound shows that it did not wait for the answer after 14 seconds. The
    // measured time is the failure message.
    QVERIFY2(elapsed >= 11900 && elapsed < 13000, qPrintable(QString::number(elapsed)));
    QVERIFY(side.backend->currentUserId().isEmpty());
    // A sign-in that fails must leave nothing behind, neither a session nor a remembered account.
    QVERIFY(side.credentials->entries().isEmpty());
}

void AccountBackendClientTest::unreachableBackendGivesNetwork()
{
    korvik::account::AuthEndpoint nowhere = m_backend->endpoint();
    nowhere.projectUrl.setPort(1); // nothing listens there
    AccountClientSide side = AccountClientSide::over(nowhere);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(failureOf(side.backend->signIn(newEmail(), kPassword)), QStringLiteral("NETWORK"));
    // A refused connection has to be reported when it happens. Five seconds is well under the
    // 12-second limit, so waiting for the limit would fail here.
    QVERIFY(clock.elapsed() < 5000);
    // A certificate that is not the trusted one is refused the same way.
    korvik::account::AuthEndpoint untrusted = m_backend->endpoint();
    // The server is running and the address is right; only the certificate list is empty. The
    // connection therefore fails in the TLS handshake, before the password is sent.
    untrusted.trustedCertificates.clear();
    QCOMPARE(failureOf(AccountClientSide::over(untrusted).backend->signIn(newEmail(), kPassword)),
             QStringLiteral("NETWORK"));
}

void AccountBackendClientTest::restoreRenewsAnEndedSession()
{
    QString id;
    AccountClientSide saved = signedIn(&id);
    const QString stored = saved.entries().value("session." + id);
    // Kept for the comparison below: a renewal hands out a new refresh token, so finding the old
    // one in the store would mean that the renewed session was not saved.
    const QString oldRefresh = saved.client->currentSession()->refreshToken();

    // Another run of the program after a PIN unlock: nobody signed in, the stored session ended.
    AccountClientSide side = AccountClientSide::over(m_backend->endpoint());
    QSignalSpy users(side.backend.get(), &AccountBackend::userChanged);
    waitForTask(side.backend->restoreAccountSession(id, ended(stored)));
    QCOMPARE(side.backend->currentUserId(), id);
    QCOMPARE(users.size(), 1);
    const QString renewed = side.entries().value("session." + id);
    QVERIFY(!renewed.isEmpty());
    const Json session = Json::parse(renewed.toStdString());
    QVERIFY(session["refresh_token"].get<std::string>() != oldRefresh.toStdString());
    QCOMPARE(side.entries().value("active-user"), id);
    const Json refresh = m_backend->authRequests().back();
    // Password sign-ins and renewals use the same path, so the grant type is what shows that the
    // session was renewed.
    QCOMPARE(refresh["query"]["grant_type"].get<std::string>(), std::string("refresh_token"));
}

void AccountBackendClientTest::restoreWhileOfflineKeepsTheStoredSession()
{
    // This test stops its server, which would break the functions that run after it if it were the
    // shared one.
    LiveBackend own;
    QVERIFY2(own.start(), qPrintable(own.output()));
    const QString email = QStringLiteral("offline@example.com");
    const QString id = own.createUser(email, kPassword);
    AccountClientSide saved = AccountClientSide::over(own.endpoint());
    waitForTask(saved.backend->signIn(email, kPassword));
    const QString stored = ended(saved.entries().value("session." + id));
    // A copy taken while the server is up. The second client side then calls an address where
    // nobody answers any more.
    const korvik::account::AuthEndpoint endpoint = own.endpoint();
    own.stop();

    AccountClientSide side = AccountClientSide::over(endpoint);
    waitForTask(side.backend->restoreAccountSession(id, stored));
    QCOMPARE(side.backend->currentUserId(), id);
    // The text must be the very one passed in, still ended, so that a later renewal can use its
    // refresh token. Compare restoreUnexpectedError: a backend that answers with a 500 makes the
    // restore fail, one that cannot be reached does not.
    QCOMPARE(side.entries().value("session." + id), stored);
    QCOMPARE(side.entries().value("active-user"), id);
}

void AccountBackendClientTest::clientRenewsBeforeTheEnd()
{
    korvik::backendtest::BackendProcess::Options options;
    // Access tokens live 31 seconds here. The renewal must be seen within the 5-second wait below,
    // so the client has to renew at least about 26 seconds before the end.
    options.extraArguments = {QStringLiteral("--jwt-expiry"), QStringLiteral("31")};
    LiveBackend shortLived(options);
    QVERIFY2(shortLived.start(), qPrintable(shortLived.output()));
    const QString email = QStringLiteral("kratko@example.com");
    const QString id = shortLived.createUser(email, kPassword);
    AccountClientSide side = AccountClientSide::over(shortLived.endpoint(), true);
    waitForTask(side.backend->signIn(email, kPassword));
    // Access tokens issued within one second may be equal; refresh tokens never are.
    const QString first = side.client->currentSession()->refreshToken();
    // Connected after the sign-in, so the first event recorded is the renewal and not the sign-in
    // itself. No call is made meanwhile: the client has to act on its own.
    QSignalSpy events(side.client.get(), &AuthClient::authStateChanged);
    QVERIFY(events.wait(5000));
    QCOMPARE(events.at(0).at(0).value<AuthChangeEvent>(), AuthChangeEvent::tokenRefreshed);
    QCOMPARE(events.at(0).at(1).toString(), id);
    QVERIFY(side.client->currentSession()->refreshToken() != first);
    QCOMPARE(sessionUserOf(side.entries().value("session." + id)), std::optional<QString>(id));
    // The new refresh token has to reach the store as well. With the spent one left there, the
    // session could not be renewed after a restart.
    QVERIFY(side.entries().value("session." + id).contains(side.client->currentSession()->refreshToken()));
}

void AccountBackendClientTest::passwordChangeAndReauthentication()
{
    QString email;
    AccountClientSide side = signedIn(nullptr, &email);
    // Asking for the password again starts a new session and ends the one it replaces, at the
    // backend too: its tokens would stay valid with nobody left to end them.
    const AuthSession replaced = *side.client->currentSession();
    waitForTask(side.backend->reauthenticate(kPassword));
    QVERIFY(side.client->currentSession()->accessToken() != replaced.accessToken());
    QCOMPARE(m_backend->https()
                 .get("/auth/v1/user", korvik::backendtest::HttpsClient::bearer(replaced.accessToken().toStdString()))
                 .status,
             403);
    QCOMPARE(
        m_backend->https()
            .post("/auth/v1/token?grant_type=refresh_token", {{"refresh_token", replaced.refreshToken().toStdString()}})
            .status,
        400);
    // The counterpart of the two refusals above: the new session must still work, so ending the
    // replaced one may not end all sessions of the user.
    QCOMPARE(m_backend->https()
                 .get("/auth/v1/user", korvik::backendtest::HttpsClient::bearer(
                                           side.client->currentSession()->accessToken().toStdString()))
                 .status,
             200);
    waitForTask(side.backend->changePassword(kPassword, kNewPassword));
    const Json update = m_backend->authRequests().back();
    QCOMPARE(update["method"].get<std::string>(), std::string("PUT"));
    QCOMPARE(update["path"].get<std::string>(), std::string("/auth/v1/user"));

    // A second client side with no session of its own, so both answers come from the backend's
    // view of the password: the old one is refused, and the empty text for the new one means
    // success.
    AccountClientSide again = AccountClientSide::over(m_backend->endpoint());
    QCOMPARE(failureOf(again.backend->signIn(email, kPassword)), QStringLiteral("AUTH_REQUIRED"));
    QCOMPARE(failureOf(again.backend->signIn(email, kNewPassword)), QString());
}

void AccountBackendClientTest::signOutEndsTheSessionHereAndAtTheBackend()
{
    QString id;
    AccountClientSide side = signedIn(&id);
    // Copied before the sign-out, after which the client has no session to read it from.
    const QString token = side.client->currentSession()->accessToken();
    QSignalSpy users(side.backend.get(), &AccountBackend::userChanged);
    waitForTask(side.backend->signOut());
    QCOMPARE(users.size(), 1);
    // The signal carries an empty id when nobody is signed in any more.
    QCOMPARE(users.at(0).at(0).toString(), QString());
    QVERIFY(side.backend->currentUserId().isEmpty());
    // The account stays remembered after a sign-out, while the active user and the session go.
    // AccountPinService::forgetAccount is what takes an account off that list.
    QCOMPARE(side.entries().keys(), QStringList{"known-accounts"});
    const Json logout = m_backend->authRequests().back();
    QCOMPARE(logout["path"].get<std::string>(), std::string("/auth/v1/logout"));
    // With the scope "local" the backend ends this one session and leaves the user's sessions on
    // other devices alone.
    QCOMPARE(logout["query"]["scope"].get<std::string>(), std::string("local"));
    // The token of the ended session no longer opens anything.
    const korvik::backendtest::Reply reply =
        m_backend->https().get("/auth/v1/user", korvik::backendtest::HttpsClient::bearer(token.toStdString()));
    QCOMPARE(reply.status, 403);
    QCOMPARE(reply.json["code"].get<int>(), 403);
    QCOMPARE(reply.json["error_code"].get<std::string>(), std::string("session_not_found"));
}

void AccountBackendClientTest::resetPasswordAsksWithTheRedirectAndAVerifier()
{
    AccountClientSide side = AccountClientSide::over(m_backend->endpoint());
    const QString email = newEmail();
    waitForTask(side.backend->resetPassword(QStringLiteral("  ") + email));
    const Json recover = m_backend->authRequests().back();
    QCOMPARE(recover["path"].get<std::string>(), std::string("/auth/v1/recover"));
    QCOMPARE(recover["body"]["email"].get<std::string>(), email.toStdString());
    QCOMPARE(QString::fromStdString(recover["query"]["redirect_to"].get<std::string>()), buildResetRedirectUrl());
    QVERIFY(QUrl(buildResetRedirectUrl()).path().endsWith(QLatin1StringView("/password-reset/")));
    // Unlike after a sign-up, the verifier stays in the store: the reset is finished later through
    // the link, and the code from it can be exchanged only together with this verifier.
    QCOMPARE(side.entries().keys(), QStringList{"pkce.supabase.auth.token-code-verifier"});
}

KORVIK_TEST_GUILESS_MAIN(AccountBackendClientTest)
#include "account_backend_client_test.moc"
