// The account start-up and sign-out against the real account backend on the run's private
// cluster: a remembered session renewed or ended in the background, the legacy session taken
// over, sign-out with the backend down, and no secret in the logs or the support package.

#include "app/providers/provider_container.h"
#include "core/diagnostics/app_build_info.h"
#include "core/diagnostics/navigation_diagnostics.h"
#include "core/diagnostics/support_diagnostics.h"
#include "core/diagnostics/technical_data_collector.h"
#include "core/platform/memory_credential_store.h"
#include "diagnostics_lines.h"
#include "features/account/application/account_access.h"
#include "features/account/application/account_providers.h"
#include "features/account/application/supabase_account_backend.h"
#include "features/account/data/auth_client.h"
#include "features/account/domain/account_failure.h"
#include "live_backend.h"
#include "task_wait.h"
#include "test_main.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <quazip.h>
#include <quazipfile.h>

using namespace korvik::account;
using korvik::app::providers::Override;
using korvik::app::providers::ProviderContainer;
using korvik::backendtest::Json;
using korvik::diagnostics::NavigationDiagnostics;
using korvik::platform::MemoryCredentialStore;
using korvik::testsupport::AccountClientSide;
using korvik::testsupport::LiveBackend;
using korvik::testsupport::waitForTask;

namespace {

// Shared by the users the tests create; the last test also searches the logs and the support
// package for it.
const QString kPassword = QStringLiteral("Lozinka2024");

// Every message the program printed, whatever its category.
QStringList &printed()
{
    // A function static is built on first use, so the list exists whichever of the handler and the
    // tests asks for it first.
    static QStringList messages;
    return messages;
}

// Null until initTestCase installs recordMessage, and possibly afterwards, hence the check before
// forwarding.
QtMessageHandler previousHandler = nullptr;

// Keeps a copy as "category: text" and then passes the message on, so the usual test output still
// appears.
void recordMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // The category pointer may be null, and such a message is stored with an empty category.
    printed().append(QString::fromLatin1(context.category ? context.category : "") + QLatin1String(": ") + message);
    if (previousHandler)
        previousHandler(type, context, message);
}

// Makes a stored session look expired while its tokens stay as they were. The time is in Unix
// seconds, so 1000 is shortly after midnight on 1 January 1970.
QString ended(const QString &text)
{
    Json session = Json::parse(text.toStdString());
    session["expires_at"] = 1000;
    return QString::fromStdString(session.dump());
}

// Joins the unpacked contents of the archive entries, because a search over compressed bytes would
// not find a secret. An archive that cannot be opened gives an empty array, which the access_state
// check in the last test then rejects.
QByteArray unzipped(QByteArray bytes)
{
    QByteArray all;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdUnzip))
        return all;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFile file(&zip);
        file.open(QIODevice::ReadOnly);
        all += file.readAll();
    }
    return all;
}

// A coroutine although the value is ready at once, because the collector's source is expected to
// return a task.
QCoro::Task<korvik::diagnostics::AppBuildInfo> fixedBuild()
{
    co_return korvik::diagnostics::AppBuildInfo::fromPackage(QStringLiteral("1.0.0"), QStringLiteral("1"));
}

} // namespace

// One backend serves the tests, apart from the one that has to stop its backend. Each test creates
// its own user, credential store and container, so stored entries from one test don't reach the
// next.
class AccountStartupLiveTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void startupRenewsAnEndedRememberedSession();
    void startupEndsARevokedRememberedSession();
    void startupTakesOverTheLegacySession();
    void signOutWithTheBackendDownKeepsTheAccountAndFails();
    void noSecretInTheLogsOrTheSupportPackage();

private:
    // A user's stored session text, as the program saved it at an earlier sign-in.
    QString savedSession(LiveBackend &backend, const QString &email, QString *userId, bool signOut = false);
    // The pointer is borrowed: m_container owns the container, which lives until the next call or
    // the next init().
    ProviderContainer *startupContainer(LiveBackend &backend, std::shared_ptr<MemoryCredentialStore> credentials);
    // The namespace comes from the same config the container gets, so entries written under it
    // before start-up are the ones the program looks up.
    QString ns(LiveBackend &backend) const { return config(backend).keyNamespace(); }
    static AccountConfig config(LiveBackend &backend)
    {
        return AccountConfig(QStringLiteral("production"), backend.url(),
                             QString::fromLatin1(korvik::backendtest::kPublishableKey));
    }

    // Declared first and so destroyed last, after the container and the backend; the directory is
    // removed with it.
    QTemporaryDir m_logs;
    std::unique_ptr<LiveBackend> m_backend;
    // Declared after m_backend, so at destruction the container goes before the backend it talks
    // to.
    std::unique_ptr<ProviderContainer> m_container;
    // Number of diagnostics lines when the current test began; mid(m_linesBefore) then leaves out
    // lines of earlier tests.
    qsizetype m_linesBefore = 0;
    int m_counter = 0;
};

void AccountStartupLiveTest::initTestCase()
{
    // Switches on all korvik categories, debug level included, so the search for secrets covers
    // the most talkative logging.
    QLoggingCategory::setFilterRules(QStringLiteral("korvik.*=true"));
    previousHandler = qInstallMessageHandler(recordMessage);
    NavigationDiagnostics::instance().initializeIn(m_logs.path());
    m_backend = std::make_unique<LiveBackend>();
    // A failure here makes Qt Test skip the test functions, and the backend's own output explains
    // why.
    QVERIFY2(m_backend->start(), qPrintable(m_backend->output()));
}

void AccountStartupLiveTest::init()
{
    // The old container goes before the lines are counted, so anything it logs while closing is
    // not credited to the new test.
    m_container.reset();
    m_linesBefore = diagnosticsLines().size();
}

// Creates the user and signs in through a separate client with its own memory store, so the
// container under test starts without having seen that sign-in. userId must not be null. With
// signOut set, the returned text belongs to a session the backend has already been told to end.
QString AccountStartupLiveTest::savedSession(LiveBackend &backend, const QString &email, QString *userId, bool signOut)
{
    *userId = backend.createUser(email, kPassword);
    AccountClientSide side = AccountClientSide::over(backend.endpoint());
    waitForTask(side.backend->signIn(email, kPassword));
    // entries() strips the client side's namespace, so the key is bare here; the tests write the
    // text back under ns().
    const QString text = side.entries().value("session." + *userId);
    if (signOut)
        waitForTask(side.backend->signOut());
    return text;
}

// Builds the container with three values replaced: the config pointing at the given backend, the
// test's credential store and the backend's certificate. The caller keeps its own share of the
// store and can inspect it while the program runs.
ProviderContainer *AccountStartupLiveTest::startupContainer(LiveBackend &backend,
                                                            std::shared_ptr<MemoryCredentialStore> credentials)
{
    std::vector<Override> overrides;
    overrides.push_back(accountConfigProvider.overrideWithValue(config(backend)));
    // Converted to a pointer to the base class so that the override has the interface type, not
    // the memory store's.
    overrides.push_back(accountCredentialStoreProvider.overrideWithValue(
        std::shared_ptr<korvik::platform::CredentialStore>(std::move(credentials))));
    overrides.push_back(accountTrustedCertificatesProvider.overrideWithValue(backend.endpoint().trustedCertificates));
    m_container = std::make_unique<ProviderContainer>(std::move(overrides));
    return m_container.get();
}

void AccountStartupLiveTest::startupRenewsAnEndedRememberedSession()
{
    QString id;
    // Only the expiry is changed, so the refresh token is still good and a renewal can succeed.
    const QString stored = ended(savedSession(*m_backend, QStringLiteral("obnova@example.com"), &id));
    auto credentials = std::make_shared<MemoryCredentialStore>();
    const QString prefix = ns(*m_backend) + QLatin1Char('.');
    // Start-up needs both entries: active-user names the account, and the session is filed under
    // that id.
    waitForTask(credentials->write(prefix + "active-user", id));
    waitForTask(credentials->write(prefix + "session." + id, stored));

    auto *container = startupContainer(*m_backend, credentials);
    const auto access = waitForTask(container->future(accountAccessProvider));
    // Signed in again at once with the stored session; renewed behind it.
    QCOMPARE(access->state(), AccountAccessState::online);
    QCOMPARE(access->userId(), std::optional<QString>(id));
    // The renewal runs in the background, so the stored text is polled until it differs from what
    // was put there.
    QTRY_VERIFY(credentials->entries().value(prefix + "session." + id) != stored);
    QCOMPARE(access->state(), AccountAccessState::online);
    const Json renewed = Json::parse(credentials->entries().value(prefix + "session." + id).toStdString());
    // The stored expiry was 1000, so a time after now shows that a new session was saved.
    QVERIFY(renewed["expires_at"].get<qint64>() > QDateTime::currentSecsSinceEpoch());
    QVERIFY(diagnosticsLines().mid(m_linesBefore).contains("auth.event|reason=same_account_refresh"));
}

void AccountStartupLiveTest::startupEndsARevokedRememberedSession()
{
    QString id;
    // Expired and signed out: the renewal is attempted because of the expiry and refused because
    // the session was ended.
    const QString stored = ended(savedSession(*m_backend, QStringLiteral("opozvan@example.com"), &id, true));
    auto credentials = std::make_shared<MemoryCredentialStore>();
    const QString prefix = ns(*m_backend) + QLatin1Char('.');
    waitForTask(credentials->write(prefix + "active-user", id));
    waitForTask(credentials->write(prefix + "session." + id, stored));
    waitForTask(
        credentials->write(prefix + "known-accounts", QStringLiteral(R"({"%1":"opozvan@example.com"})").arg(id)));

    auto *container = startupContainer(*m_backend, credentials);
    const auto access = waitForTask(container->future(accountAccessProvider));
    // Start-up doesn't wait for the backend's answer, so the remembered user is online until the
    // renewal is refused.
    QCOMPARE(access->state(), AccountAccessState::online);
    QTRY_COMPARE(access->state(), AccountAccessState::authRequired);
    QVERIFY(!access->userId());
    // The session and active-user entries are gone, while the list of known accounts outlives the
    // session.
    QCOMPARE(credentials->entries().keys(), QStringList{prefix + "known-accounts"});
    QVERIFY(diagnosticsLines().mid(m_linesBefore).contains("auth.event|reason=signed_out"));
}

void AccountStartupLiveTest::startupTakesOverTheLegacySession()
{
    QString id;
    // Left unexpired, so no renewal replaces the text and the comparisons with legacy below hold.
    const QString legacy = savedSession(*m_backend, QStringLiteral("stari@example.com"), &id);
    auto credentials = std::make_shared<MemoryCredentialStore>();
    const QString prefix = ns(*m_backend) + QLatin1Char('.');
    // The legacy key has no user id, and neither active-user nor known-accounts is written;
    // start-up has to derive them from the session.
    waitForTask(credentials->write(prefix + "session", legacy));

    auto *container = startupContainer(*m_backend, credentials);
    const auto access = waitForTask(container->future(accountAccessProvider));
    QCOMPARE(access->state(), AccountAccessState::online);
    QCOMPARE(access->userId(), std::optional<QString>(id));
    const auto entries = credentials->entries();
    QCOMPARE(entries.value(prefix + "session." + id), legacy);
    QCOMPARE(entries.value(prefix + "active-user"), id);
    QCOMPARE(entries.value(prefix + "known-accounts"), QStringLiteral(R"({"%1":"stari@example.com"})").arg(id));
    // The takeover copies the session and leaves the legacy entry in place.
    QCOMPARE(entries.value(prefix + "session"), legacy);
}

void AccountStartupLiveTest::signOutWithTheBackendDownKeepsTheAccountAndFails()
{
    // A backend of its own, because this test stops it and the shared one must keep running for
    // the others.
    LiveBackend own;
    QVERIFY2(own.start(), qPrintable(own.output()));
    QString id;
    const QString stored = savedSession(own, QStringLiteral("odjava@example.com"), &id);
    auto credentials = std::make_shared<MemoryCredentialStore>();
    const QString prefix = ns(own) + QLatin1Char('.');
    // Compared only as text at the end, to show that sign-out leaves the entry untouched.
    const QString pin = QStringLiteral(R"({"salt":"c2FsdA==","hash":"aGFzaA==","device":"d","failures":0})");
    waitForTask(credentials->write(prefix + "active-user", id));
    waitForTask(credentials->write(prefix + "session." + id, stored));
    waitForTask(
        credentials->write(prefix + "known-accounts", QStringLiteral(R"({"%1":"odjava@example.com"})").arg(id)));
    waitForTask(credentials->write(prefix + "pin-prompt." + id, QStringLiteral("done")));
    auto *container = startupContainer(own, credentials);
    const auto access = waitForTask(container->future(accountAccessProvider));
    QCOMPARE(access->userId(), std::optional<QString>(id));
    // The PIN was set during this run; the session stays the client's.
    waitForTask(credentials->write(prefix + "pin." + id, pin));
    // Stopped only after start-up has finished, so the sign-out is the first step sure to meet a
    // dead backend.
    own.stop();

    QElapsedTimer clock;
    clock.start();
    try {
        waitForTask(access->signOut());
        QFAIL("the sign-out succeeded");
    } catch (const AccountFailure &failure) {
        QCOMPARE(failure.code(), QStringLiteral("NETWORK"));
    }
    // An unreachable backend must not hold up the sign-out; it has to give up within 12.5 seconds.
    QVERIFY(clock.elapsed() < 12500);
    // Although signOut() threw, the local session has ended: no current user, and the session and
    // active-user entries are removed.
    QCOMPARE(access->state(), AccountAccessState::authRequired);
    QVERIFY(access->backend().currentUserId().isEmpty());
    // The keys come sorted, and '-' sorts before '.', so pin-prompt stands before pin.
    QCOMPARE(credentials->entries().keys(),
             (QStringList{prefix + "known-accounts", prefix + "pin-prompt." + id, prefix + "pin." + id}));
    QCOMPARE(credentials->entries().value(prefix + "pin." + id), pin);
}

void AccountStartupLiveTest::noSecretInTheLogsOrTheSupportPackage()
{
    const QString email = QStringLiteral("tajne@example.com");
    const QString id = m_backend->createUser(email, kPassword);
    auto credentials = std::make_shared<MemoryCredentialStore>();
    // Cleared before the container is made, so the messages searched below come from this test's
    // start-up, sign-in and password change.
    printed().clear();
    auto *container = startupContainer(*m_backend, credentials);
    const auto access = waitForTask(container->future(accountAccessProvider));
    waitForTask(access->backend().signIn(email, kPassword));
    QCOMPARE(access->userId(), std::optional<QString>(id));
    // A wrong password and a failed change leave their traces too.
    try {
        waitForTask(access->backend().changePassword(QStringLiteral("Pogresna9"), QStringLiteral("Nova2025lozinka")));
    } catch (const AccountFailure &) {
    }
    // The tokens are not reachable through the backend interface, hence the cast to the concrete
    // type that the container creates.
    const auto &session = static_cast<SupabaseAccountBackend &>(access->backend()).client().currentSession();
    QVERIFY(session);
    // Besides the passwords and tokens, the whole stored session and the word Bearer are listed,
    // so a logged authorization header would be caught even with its token cut out.
    const QStringList secrets{kPassword,
                              QStringLiteral("Pogresna9"),
                              QStringLiteral("Nova2025lozinka"),
                              session->accessToken(),
                              session->refreshToken(),
                              credentials->entries().value(ns(*m_backend) + ".session." + id),
                              QStringLiteral("Bearer"),
                              QString::fromLatin1(korvik::backendtest::kPublishableKey)};

    korvik::diagnostics::TechnicalDataCollector::Sources sources;
    sources.buildInfo = fixedBuild;
    sources.accessState = [access] { return std::optional<QString>(accountAccessStateName(access->state())); };
    const korvik::diagnostics::TechnicalDataCollector collector(sources);
    // The first callback holds the collector by reference, so the collector must be declared
    // before this object and outlive it.
    const korvik::diagnostics::SupportDiagnostics support(
        [&collector] { return collector.collect(); },
        [] { return NavigationDiagnostics::instance().sanitizedEntries(); },
        [](QByteArray, QString, QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });
    const QByteArray package = unzipped(waitForTask(support.createPackage()));
    // Shows that the package was unpacked and has live data; otherwise the searches below would
    // pass on an empty text.
    QVERIFY2(QRegularExpression(QStringLiteral(R"("access_state"\s*:\s*"online")"))
                 .match(QString::fromUtf8(package))
                 .hasMatch(),
             package.constData());

    QFile log(*NavigationDiagnostics::instance().logFilePath());
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QByteArray logText = log.readAll();
    // As with the package, the log and the recorded messages must first prove they hold this run's
    // traffic.
    QVERIFY(logText.contains("account.startup.auth_ready"));
    const QString messages = printed().join(QLatin1Char('\n'));
    QVERIFY2(messages.contains(QLatin1StringView("POST /token 200")), qPrintable(messages));

    for (const QString &secret : secrets) {
        // An empty entry would mean a value was never obtained, for example a session missing from
        // the store, and nothing would have been tested for it.
        QVERIFY(!secret.isEmpty());
        QVERIFY2(!package.contains(secret.toUtf8()), qPrintable(secret.left(12)));
        QVERIFY2(!logText.contains(secret.toUtf8()), qPrintable(secret.left(12)));
        QVERIFY2(!messages.contains(secret), qPrintable(secret.left(12)));
    }
}

KORVIK_TEST_GUILESS_MAIN(AccountStartupLiveTest)
#include "account_startup_live_test.moc"
