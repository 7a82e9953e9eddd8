/*
 * Tests AccountAccess, which holds who is signed in, and the providers that build it at start-up.
 * Most tests drive it directly over FakeAccountBackend: start() binds the backend's current user,
 * later events or signOut() change it, and the outcome is read from its state, its changed signal
 * and diagnostic lines. The start-up tests let a ProviderContainer build it instead, with the
 * configuration pointing at a local port that counts connections. Diagnostic lines pile up in one
 * shared log, so tests compare only those past a mark.
 */
#include "app/providers/provider_container.h"
#include "core/diagnostics/navigation_diagnostics.h"
#include "core/platform/credential_store.h"
#include "core/platform/memory_credential_store.h"
#include "diagnostics_lines.h"
#include "fake_account_backend.h"
#include "features/account/application/account_access.h"
#include "features/account/application/account_providers.h"
#include "features/account/application/account_startup_failure.h"
#include "features/account/data/platform_account_store.h"
#include "features/account/domain/account_failure.h"
#include "task_wait.h"
#include "test_main.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>

using namespace korvik::account;
using korvik::app::providers::Override;
using korvik::app::providers::Provider;
using korvik::app::providers::ProviderContainer;
using korvik::app::providers::Ref;
using korvik::diagnostics::NavigationDiagnostics;
using korvik::platform::MemoryCredentialStore;
using korvik::testsupport::FakeAccountBackend;
using korvik::testsupport::waitForTask;

namespace {

const QString kAlice = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
const QString kBob = QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7");

// One row of userEvents: the user at start, the user the backend reports next, and the
// event, the number of changes and the state that follow.
struct UserEventCase
{
    // An empty user id means nobody, both at the start and in the event.
    QString startUser;
    QString eventUser;
    QString reason;
    int changes = 0;
    int state = 0;
};

// A session text as the client stores it: ending far ahead, so that restoring it needs no
// request.
QString storedSession(const QString &user, const QString &email)
{
    // The tokens contain the user id, so two users get different ones. Passing both values to one
    // arg call fills the marks in a single pass, so a percent sign inside a value is not taken for
    // a mark. expires_at is in Unix seconds and falls on the first day of 2100.
    return QStringLiteral(R"({"access_token":"at-%1","token_type":"bearer","expires_in":3600,)"
                          R"("expires_at":4102444800,"refresh_token":"rt-%1","user":{"id":"%1","email":"%2",)"
                          R"("email_confirmed_at":"2025-01-01T00:00:00Z","user_metadata":{"first_name":"Ana",)"
                          R"("last_name":"Anić"}}})")
        .arg(user, email);
}

// A loopback port that counts who connects: the start-up must send nothing there.
class RequestSink
{
public:
    RequestSink() { m_server.listen(QHostAddress::LocalHost); }
    // The address says https, yet the server speaks no TLS: a request sent here would get no
    // answer, but its TCP connection is enough to be counted.
    QString url() const { return QStringLiteral("https://127.0.0.1:%1").arg(m_server.serverPort()); }
    int connections()
    {
        // New connections reach the server object only when the event loop runs; without this call
        // the count could stay 0 although someone had connected.
        QCoreApplication::processEvents();
        while (m_server.hasPendingConnections()) {
            delete m_server.nextPendingConnection();
            ++m_seen;
        }
        return m_seen;
    }

private:
    QTcpServer m_server;
    int m_seen = 0;
};

// The order must match the stages that AccountStartupFailure::stage() returns, because the
// start-up test compares the two as int.
enum class FailingStage { configuration, authentication, access };

} // namespace

// addColumn and QFETCH need these types in Qt's meta-type system, and the macro has to stand
// outside any namespace, hence here and not beside the types.
Q_DECLARE_METATYPE(UserEventCase)
Q_DECLARE_METATYPE(FailingStage)

class AccountAccessTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void startBindsTheCurrentUser();
    void userEvents_data();
    void userEvents();
    void signOutClearsLocallyAndIgnoresTheBackendsOwnEvent();
    void signOutWithTheBackendDownRemovesOnlyTheSession();
    void signOutReportsTheBackendsFailureBeforeADeletions_data();
    void signOutReportsTheBackendsFailureBeforeADeletions();
    void firstName_data();
    void firstName();
    void startupFailsInEachStageWithoutARequest_data();
    void startupFailsInEachStageWithoutARequest();
    void rememberedUserStartsByPin_data();
    void rememberedUserStartsByPin();
    void requireAccountSef_data();
    void requireAccountSef();

private:
    std::vector<Override> startupOverrides(const RequestSink &sink, std::shared_ptr<MemoryCredentialStore> credentials,
                                           const QString &environment = QStringLiteral("production")) const;

    QTemporaryDir m_logs;
    qsizetype m_linesBefore = 0;
    // Gives the lines logged since the mark; a test that has to leave out its own set-up moves the
    // mark forward first.
    QStringList newLines() const { return diagnosticsLines().mid(m_linesBefore); }
};

void AccountAccessTest::initTestCase()
{
    NavigationDiagnostics::instance().initializeIn(m_logs.path());
}

void AccountAccessTest::init()
{
    // Runs before each test and each row of a table, so newLines() starts empty although the log
    // still holds the lines of earlier ones.
    m_linesBefore = diagnosticsLines().size();
}

std::vector<Override> AccountAccessTest::startupOverrides(const RequestSink &sink,
                                                          std::shared_ptr<MemoryCredentialStore> credentials,
                                                          const QString &environment) const
{
    // Aims the configuration at the sink and swaps in the given credentials and an empty
    // certificate list; other providers stay as they are. A test may append further overrides
    // before it builds the container.
    std::vector<Override> overrides;
    overrides.push_back(accountConfigProvider.overrideWithValue(
        AccountConfig(environment, sink.url(), QStringLiteral("sb_publishable_x"))));
    overrides.push_back(accountCredentialStoreProvider.overrideWithValue(
        std::shared_ptr<korvik::platform::CredentialStore>(std::move(credentials))));
    overrides.push_back(accountTrustedCertificatesProvider.overrideWithValue(QList<QSslCertificate>()));
    return overrides;
}

void AccountAccessTest::startBindsTheCurrentUser()
{
    auto backend = std::make_shared<FakeAccountBackend>();
    backend->user = kAlice;
    backend->first = QStringLiteral("Ana");
    backend->last = QStringLiteral("Anić");
    AccountAccess access(backend, korvik::testsupport::memoryAccountStore(), NavigationDiagnostics::instance(), {});
    // Until start() is called nobody knows whether a user is signed in. start() settles this
    // before it returns, as the checks right after it rely on.
    QCOMPARE(access.state(), AccountAccessState::checking);
    QSignalSpy changed(&access, &AccountAccess::changed);
    access.start();
    QCOMPARE(access.state(), AccountAccessState::online);
    QCOMPARE(access.userId(), std::optional<QString>(kAlice));
    QCOMPARE(access.displayName(), std::optional<QString>(QStringLiteral("Ana Anić")));
    QCOMPARE(access.firstName(), std::optional<QString>(QStringLiteral("Ana")));
    // One signal covers the new state, user id and names together.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(newLines(), QStringList{"access.transition|from=checking|to=online|reason=AccountAccess._set"});
}

void AccountAccessTest::userEvents_data()
{
    QTest::addColumn<UserEventCase>("row");
    // The parameter type turns a braced list into a UserEventCase; operator<< is a template and
    // could not deduce the type from braces.
    const auto row = [](const char *name, UserEventCase event) { QTest::newRow(name) << event; };
    // A refresh reports the user already bound, so listeners must hear nothing: zero changes.
    row("refresh of the same user",
        {kAlice, kAlice, QStringLiteral("same_account_refresh"), 0, int(AccountAccessState::online)});
    row("another user", {kAlice, kBob, QStringLiteral("account_changed"), 1, int(AccountAccessState::online)});
    row("signed out", {kAlice, QString(), QStringLiteral("signed_out"), 1, int(AccountAccessState::authRequired)});
    row("still nobody",
        {QString(), QString(), QStringLiteral("same_account_refresh"), 0, int(AccountAccessState::authRequired)});
    row("a sign-in after nobody",
        {QString(), kBob, QStringLiteral("account_changed"), 1, int(AccountAccessState::online)});
}

void AccountAccessTest::userEvents()
{
    QFETCH(UserEventCase, row);
    const auto &[startUser, eventUser, reason, changes, state] = row;
    auto backend = std::make_shared<FakeAccountBackend>();
    backend->user = startUser;
    AccountAccess access(backend, korvik::testsupport::memoryAccountStore(), NavigationDiagnostics::instance(), {});
    access.start();
    // Mark and spy are set after start(), whose own transition would otherwise be counted as part
    // of the event.
    m_linesBefore = diagnosticsLines().size();
    QSignalSpy changed(&access, &AccountAccess::changed);
    backend->signInAs(eventUser);
    // The event is logged before any state change it causes, so index 0 is the line to check. If
    // nothing was logged, value(0) gives an empty string and the comparison fails without an
    // out-of-range access.
    QCOMPARE(newLines().value(0), "auth.event|reason=" + reason);
    QCOMPARE(changed.size(), changes);
    QCOMPARE(int(access.state()), state);
    QCOMPARE(access.userId().value_or(QString()), eventUser);
}

void AccountAccessTest::signOutClearsLocallyAndIgnoresTheBackendsOwnEvent()
{
    auto backend = std::make_shared<FakeAccountBackend>();
    QStringList forgotten;
    AccountAccess access(backend, korvik::testsupport::memoryAccountStore(), NavigationDiagnostics::instance(),
                         [&forgotten](const QString &userId) { forgotten << userId; });
    access.start();
    QCOMPARE(access.state(), AccountAccessState::authRequired);
    waitForTask(backend->signIn(QStringLiteral("lokalni@nalog.local"), QStringLiteral("x")));
    QCOMPARE(access.userId(), std::optional<QString>(FakeAccountBackend::localUserId()));
    QCOMPARE(access.displayName(), std::optional<QString>(QStringLiteral("Lokalni nalog")));

    m_linesBefore = diagnosticsLines().size();
    QSignalSpy changed(&access, &AccountAccess::changed);
    waitForTask(access.signOut());
    QCOMPARE(access.state(), AccountAccessState::authRequired);
    QVERIFY(!access.userId());
    QVERIFY(!access.displayName());
    QCOMPARE(changed.size(), 1);
    // The order of the lines matters: local state is cleared first, so the backend's own sign-out
    // event finds nobody bound and counts as same_account_refresh. Handled the other way round, it
    // would be logged as signed_out, as in the table of userEvents.
    QCOMPARE(newLines(), (QStringList{"access.transition|from=online|to=authRequired|reason=AccountAccess._set",
                                      "auth.event|reason=same_account_refresh"}));
    QVERIFY(backend->currentUserId().isEmpty());
    QCOMPARE(forgotten, QStringList{FakeAccountBackend::localUserId()});

    // Nobody is signed in any more: there is nobody to forget.
    waitForTask(access.signOut());
    QCOMPARE(forgotten.size(), 1);
}

void AccountAccessTest::signOutWithTheBackendDownRemovesOnlyTheSession()
{
    auto credentials = std::make_shared<MemoryCredentialStore>();
    const QString ns = QStringLiteral("trevapp.account.production.0123456789abcdef");
    auto store = std::make_shared<PlatformAccountStore>(credentials, ns);
    // Three of the seven entries make up the running session: both session keys and the active
    // user. The other four, among them the PIN and the known accounts, have to survive a sign-out.
    const QMap<QString, QString> before{
        {ns + ".session", storedSession(kAlice, "ana@example.com")},
        {ns + ".session." + kAlice, storedSession(kAlice, "ana@example.com")},
        {ns + ".active-user", kAlice},
        {ns + ".known-accounts", QStringLiteral(R"({"%1":"ana@example.com"})").arg(kAlice)},
        {ns + ".pin." + kAlice, QStringLiteral(R"({"salt":"c2FsdA==","hash":"aGFzaA==","device":"d","failures":0})")},
        {ns + ".pin-prompt." + kAlice, QStringLiteral("done")},
        {ns + ".installation", QStringLiteral("6f1a3c2e-9b7d-4e21-8a55-0c3d2b1a9e8f")}};
    // Written straight to the credential store and not through PlatformAccountStore, so the test
    // pins down the key names as well as the behaviour.
    for (auto it = before.begin(); it != before.end(); ++it)
        waitForTask(credentials->write(it.key(), it.value()));
    auto backend = std::make_shared<FakeAccountBackend>();
    backend->user = kAlice;
    backend->failSignOut = true;
    AccountAccess access(backend, store, NavigationDiagnostics::instance(), {});
    access.start();

    try {
        // The failure must reach the caller, but the local side has to be finished all the same:
        // the checks below expect nobody signed in and the session gone despite NETWORK.
        waitForTask(access.signOut());
        QFAIL("the sign-out succeeded");
    } catch (const AccountFailure &failure) {
        QCOMPARE(failure.code(), QStringLiteral("NETWORK"));
    }
    QCOMPARE(access.state(), AccountAccessState::authRequired);
    QVERIFY(!access.userId());
    QVERIFY(backend->calls.contains(QStringLiteral("signOut")));
    QMap<QString, QString> kept = before;
    kept.remove(ns + ".session");
    kept.remove(ns + ".session." + kAlice);
    kept.remove(ns + ".active-user");
    // Comparing the whole map catches both an entry left behind and one removed too many.
    QCOMPARE(credentials->entries(), kept);
    // The sign-out is over: a later sign-in binds again.
    backend->signInAs(kBob);
    QCOMPARE(access.userId(), std::optional<QString>(kBob));
}

void AccountAccessTest::signOutReportsTheBackendsFailureBeforeADeletions_data()
{
    QTest::addColumn<bool>("backendFails");
    QTest::addColumn<QString>("reported");
    QTest::newRow("only the store fails") << false << "CredentialStoreError";
    QTest::newRow("both fail: the backend's failure") << true << "AccountFailure";
}

void AccountAccessTest::signOutReportsTheBackendsFailureBeforeADeletions()
{
    QFETCH(bool, backendFails);
    QFETCH(QString, reported);
    auto credentials = std::make_shared<MemoryCredentialStore>();
    // The store fails in both rows; backendFails decides whether a second failure competes with
    // it.
    credentials->setUnavailable(true);
    auto backend = std::make_shared<FakeAccountBackend>();
    backend->user = kAlice;
    backend->failSignOut = backendFails;
    AccountAccess access(backend, std::make_shared<PlatformAccountStore>(credentials, QStringLiteral("ns")),
                         NavigationDiagnostics::instance(), {});
    access.start();
    try {
        waitForTask(access.signOut());
        QFAIL("the sign-out succeeded");
    } catch (const korvik::Error &error) {
        // With two failures only one can be thrown, and the backend's wins although the store's
        // came first: AccountFailure, not CredentialStoreError.
        QCOMPARE(error.kind(), reported);
    }
    // The backend was asked even though the store failed first.
    QCOMPARE(backend->calls, QStringList{QStringLiteral("signOut")});
    QCOMPARE(access.state(), AccountAccessState::authRequired);
}

void AccountAccessTest::firstName_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("firstName"); // empty: none
    QTest::newRow("two words") << "Marko Marko"
                               << "Marko";
    // Splitting at every single space would yield an empty first word here, so the leading run has
    // to be skipped before the first word is taken.
    QTest::newRow("leading and inner runs") << "   Jelena \t  Jovana "
                                            << "Jelena";
    QTest::newRow("blank") << "   " << QString();
}

void AccountAccessTest::firstName()
{
    QFETCH(QString, first);
    QFETCH(QString, firstName);
    auto backend = std::make_shared<FakeAccountBackend>();
    backend->user = kAlice;
    backend->first = first;
    AccountAccess access(backend, korvik::testsupport::memoryAccountStore(), NavigationDiagnostics::instance(), {});
    access.start();
    // An absent name and an empty one compare equal here, which lets the table use an empty text
    // for none.
    QCOMPARE(access.firstName().value_or(QString()), firstName);
}

void AccountAccessTest::startupFailsInEachStageWithoutARequest_data()
{
    QTest::addColumn<FailingStage>("failing");
    QTest::addColumn<QStringList>("events");
    // A list shows how far start-up got: one ready line for each stage passed, then the failure
    // line in place of the ready line of the stage that broke.
    QTest::newRow("configuration: an unknown environment")
        << FailingStage::configuration << QStringList{"account.startup.failed|reason=configuration"};
    QTest::newRow("authentication: the keyring is unavailable")
        << FailingStage::authentication
        << QStringList{"account.startup.config_ready", "account.startup.failed|reason=authentication"};
    QTest::newRow("access: the account state cannot be made")
        << FailingStage::access
        << QStringList{"account.startup.config_ready", "account.startup.auth_ready",
                       "account.startup.failed|reason=access"};
}

void AccountAccessTest::startupFailsInEachStageWithoutARequest()
{
    QFETCH(FailingStage, failing);
    QFETCH(QStringList, events);
    RequestSink sink;
    auto credentials = std::make_shared<MemoryCredentialStore>();
    // A row breaks one thing only: the environment name, the credential store or, below, a
    // provider needed to make the account state.
    credentials->setUnavailable(failing == FailingStage::authentication);
    auto overrides = startupOverrides(sink, credentials,
                                      failing == FailingStage::configuration ? QStringLiteral("staging")
                                                                             : QStringLiteral("production"));
    if (failing == FailingStage::access) {
        // Makes the last stage fail once configuration and authentication are ready. The override
        // has to be added before the container is built, because the list is moved into it.
        overrides.push_back(forgetUserProvider.overrideWith(
            [](Ref &) -> AccountAccess::ForgetUser { throw korvik::StateError(QStringLiteral("Nema agenta.")); }));
    }
    ProviderContainer container(std::move(overrides));
    try {
        waitForTask(container.future(accountAccessProvider));
        QFAIL("start-up succeeded");
    } catch (const AccountStartupFailure &failure) {
        // The StateError thrown above must not come through as it is: the caller gets an
        // AccountStartupFailure that names the stage.
        QCOMPARE(int(failure.stage()), int(failing));
    }
    const QStringList lines = newLines();
    QCOMPARE(lines.filter(QStringLiteral("account.startup.")), events);
    QCOMPARE(sink.connections(), 0);
}

void AccountAccessTest::rememberedUserStartsByPin_data()
{
    QTest::addColumn<bool>("withPin");
    QTest::newRow("without a PIN: signed in again") << false;
    QTest::newRow("with a PIN: the PIN first") << true;
}

void AccountAccessTest::rememberedUserStartsByPin()
{
    QFETCH(bool, withPin);
    RequestSink sink;
    auto credentials = std::make_shared<MemoryCredentialStore>();
    // The same three values as in startupOverrides, so that the entries written below carry the
    // key namespace that the container's own account configuration yields.
    const AccountConfig config(QStringLiteral("production"), sink.url(), QStringLiteral("sb_publishable_x"));
    const QString ns = config.keyNamespace();
    waitForTask(credentials->write(ns + ".active-user", kAlice));
    waitForTask(credentials->write(ns + ".session." + kAlice, storedSession(kAlice, "ana@example.com")));
    // The PIN entry is the only difference between the two rows. With it, start-up holds back the
    // saved session and ends in authRequired; no PIN is entered in this test.
    if (withPin)
        waitForTask(credentials->write(ns + ".pin." + kAlice, QStringLiteral(R"({"salt":"","hash":""})")));
    ProviderContainer container(startupOverrides(sink, credentials));
    const auto access = waitForTask(container.future(accountAccessProvider));
    if (withPin) {
        QCOMPARE(access->state(), AccountAccessState::authRequired);
        QVERIFY(!access->userId());
    } else {
        // The saved session is enough: user id and first name come from storedSession, with no
        // request to the server.
        QCOMPARE(access->state(), AccountAccessState::online);
        QCOMPARE(access->userId(), std::optional<QString>(kAlice));
        QCOMPARE(access->firstName(), std::optional<QString>(QStringLiteral("Ana")));
    }
    QCOMPARE(newLines().filter(QStringLiteral("account.startup.")),
             (QStringList{"account.startup.config_ready", "account.startup.auth_ready"}));
    // The session had not ended: nothing needed renewing.
    QTest::qWait(50);
    // The wait above keeps the event loop running for 50 ms, so a renewal started shortly after
    // start-up would be counted too.
    QCOMPARE(sink.connections(), 0);
}

void AccountAccessTest::requireAccountSef_data()
{
    QTest::addColumn<QString>("owner");    // empty: a workspace without an owner
    QTest::addColumn<QString>("signedIn"); // empty: nobody
    QTest::addColumn<bool>("allowed");
    // With an owner, the signed-in user has to be the same one. Without an owner there is nobody
    // to compare with, so the last row passes although no one is signed in.
    QTest::newRow("the owner") << kAlice << kAlice << true;
    QTest::newRow("another user") << kAlice << kBob << false;
    QTest::newRow("nobody signed in") << kAlice << QString() << false;
    QTest::newRow("no owner, nobody signed in") << QString() << QString() << true;
}

void AccountAccessTest::requireAccountSef()
{
    QFETCH(QString, owner);
    QFETCH(QString, signedIn);
    QFETCH(bool, allowed);
    auto backend = std::make_shared<FakeAccountBackend>();
    backend->user = signedIn;
    auto access = std::make_shared<AccountAccess>(backend, korvik::testsupport::memoryAccountStore(),
                                                  NavigationDiagnostics::instance(), AccountAccess::ForgetUser());
    // Binds the user before the guard asks; otherwise the state would still be checking.
    access->start();
    // What a SEF service's provider hands its service: the check over its own Ref.
    const Provider<std::function<QCoro::Task<>()>> guardProvider{
        QStringLiteral("guardProvider"), [](Ref &ref) {
            // The lambda copies the Ref because it is called after the provider's own call has
            // returned; holding the reference parameter could leave it dangling. The check itself
            // runs only when guard() is called.
            return std::function<QCoro::Task<>()>([ref] { return korvik::account::requireAccountSef(ref); });
        }};
    std::vector<Override> overrides;
    overrides.push_back(accountAccessProvider.overrideWithValue(access));
    // The empty text of the table becomes an optional without a value, which is not the same as an
    // owner whose id is empty.
    overrides.push_back(
        workspaceUserProvider.overrideWithValue(owner.isEmpty() ? std::nullopt : std::optional<QString>(owner)));
    ProviderContainer container(std::move(overrides));
    const auto guard = container.read(guardProvider);
    try {
        waitForTask(guard());
        // Reached only if the guard let the call pass, so a row that should be refused fails here;
        // the catch branch does the reverse for a row that should be allowed.
        QVERIFY(allowed);
    } catch (const AccountFailure &failure) {
        QVERIFY(!allowed);
        QCOMPARE(failure.code(), QStringLiteral("AUTH_REQUIRED"));
    }
}

KORVIK_TEST_GUILESS_MAIN(AccountAccessTest)
#include "account_access_test.moc"
