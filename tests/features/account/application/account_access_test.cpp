#include "app/providers/provider_container.h"
#include "core/diagnostics/navigation_diagnostics.h"
#include "diagnostics_lines.h"
#include "features/account/application/account_access.h"
#include "features/account/application/account_providers.h"
#include "features/account/application/account_startup_failure.h"
#include "features/account/application/local_account_backend.h"
#include "task_wait.h"
#include "test_main.h"

#include <QSignalSpy>
#include <QTemporaryDir>

using namespace korvik::account;
using korvik::diagnostics::NavigationDiagnostics;

namespace {

const QString kAlice = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
const QString kBob = QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7");

class FakeBackend final : public AccountBackend
{
public:
    QString user;
    QString name;
    bool failSignOut = false;

    QString currentUserId() const override { return user; }
    QString displayName() const override { return name; }
    QCoro::Task<> signOut() override
    {
        user.clear();
        Q_EMIT userChanged(QString());
        if (failSignOut)
            throw korvik::Error(QStringLiteral("NETWORK"));
        co_return;
    }
};

// One row of userEvents: the user at start, the user the backend reports next, and the
// event, the number of changes and the state that follow.
struct UserEventCase
{
    QString startUser;
    QString eventUser;
    QString reason;
    int changes = 0;
    int state = 0;
};

} // namespace

Q_DECLARE_METATYPE(UserEventCase)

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
    void signOutFailureStillSignsOutLocally();
    void firstName_data();
    void firstName();
    void startupFailsInTheConfigurationStage();
    void startupGivesAStartedAccessState();

private:
    QTemporaryDir m_logs;
    qsizetype m_linesBefore = 0;
    QStringList newLines() const { return diagnosticsLines().mid(m_linesBefore); }
};

void AccountAccessTest::initTestCase()
{
    NavigationDiagnostics::instance().initializeIn(m_logs.path());
}

void AccountAccessTest::init()
{
    m_linesBefore = diagnosticsLines().size();
}

void AccountAccessTest::startBindsTheCurrentUser()
{
    auto backend = std::make_shared<FakeBackend>();
    backend->user = kAlice;
    backend->name = QStringLiteral("Ana Anić");
    AccountAccess access(backend, NavigationDiagnostics::instance(), {});
    QCOMPARE(access.state(), AccountAccessState::checking);
    QSignalSpy changed(&access, &AccountAccess::changed);
    access.start();
    QCOMPARE(access.state(), AccountAccessState::online);
    QCOMPARE(access.userId(), std::optional<QString>(kAlice));
    QCOMPARE(access.firstName(), std::optional<QString>(QStringLiteral("Ana")));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(newLines(), QStringList{"access.transition|from=checking|to=online|reason=AccountAccess._set"});
}

void AccountAccessTest::userEvents_data()
{
    QTest::addColumn<UserEventCase>("row");
    const auto row = [](const char *name, UserEventCase event) { QTest::newRow(name) << event; };
    row("refresh of the same user",
        {kAlice, kAlice, QStringLiteral("same_account_refresh"), 0, int(AccountAccessState::online)});
    row("another user", {kAlice, kBob, QStringLiteral("account_changed"), 1, int(AccountAccessState::online)});
    row("signed out", {kAlice, QString(), QStringLiteral("signed_out"), 1, int(AccountAccessState::authRequired)});
    row("still nobody",
        {QString(), QString(), QStringLiteral("same_account_refresh"), 0, int(AccountAccessState::authRequired)});
}

void AccountAccessTest::userEvents()
{
    QFETCH(UserEventCase, row);
    const auto &[startUser, eventUser, reason, changes, state] = row;
    auto backend = std::make_shared<FakeBackend>();
    backend->user = startUser;
    AccountAccess access(backend, NavigationDiagnostics::instance(), {});
    access.start();
    m_linesBefore = diagnosticsLines().size();
    QSignalSpy changed(&access, &AccountAccess::changed);
    Q_EMIT backend->userChanged(eventUser);
    QCOMPARE(newLines().value(0), "auth.event|reason=" + reason);
    QCOMPARE(changed.size(), changes);
    QCOMPARE(int(access.state()), state);
    QCOMPARE(access.userId().value_or(QString()), eventUser);
}

void AccountAccessTest::signOutClearsLocallyAndIgnoresTheBackendsOwnEvent()
{
    auto backend = std::make_shared<LocalAccountBackend>();
    QStringList forgotten;
    AccountAccess access(backend, NavigationDiagnostics::instance(),
                         [&forgotten](const QString &userId) { forgotten << userId; });
    access.start();
    QCOMPARE(access.state(), AccountAccessState::authRequired);
    backend->signInLocalAccount();
    QCOMPARE(access.userId(), std::optional<QString>(LocalAccountBackend::localUserId()));
    QCOMPARE(access.displayName(), std::optional<QString>(LocalAccountBackend::localDisplayName()));

    m_linesBefore = diagnosticsLines().size();
    QSignalSpy changed(&access, &AccountAccess::changed);
    korvik::testsupport::waitForTask(access.signOut());
    QCOMPARE(access.state(), AccountAccessState::authRequired);
    QVERIFY(!access.userId());
    QVERIFY(!access.displayName());
    QCOMPARE(changed.size(), 1);
    QCOMPARE(newLines(), (QStringList{"access.transition|from=online|to=authRequired|reason=AccountAccess._set",
                                      "auth.event|reason=same_account_refresh"}));
    QVERIFY(backend->currentUserId().isEmpty());
    QCOMPARE(forgotten, QStringList{LocalAccountBackend::localUserId()});

    // Nobody is signed in any more: there is nobody to forget.
    korvik::testsupport::waitForTask(access.signOut());
    QCOMPARE(forgotten.size(), 1);
}

void AccountAccessTest::signOutFailureStillSignsOutLocally()
{
    auto backend = std::make_shared<FakeBackend>();
    backend->user = kAlice;
    backend->failSignOut = true;
    AccountAccess access(backend, NavigationDiagnostics::instance(), {});
    access.start();
    QVERIFY_THROWS_EXCEPTION(korvik::Error, korvik::testsupport::waitForTask(access.signOut()));
    QCOMPARE(access.state(), AccountAccessState::authRequired);
    QVERIFY(!access.userId());
    // The sign-out is over: a later sign-in binds again.
    backend->user = kBob;
    Q_EMIT backend->userChanged(kBob);
    QCOMPARE(access.userId(), std::optional<QString>(kBob));
}

void AccountAccessTest::firstName_data()
{
    QTest::addColumn<QString>("displayName");
    QTest::addColumn<QString>("firstName"); // empty: none
    QTest::newRow("two words") << "Marko Marković"
                               << "Marko";
    QTest::newRow("leading and inner runs") << "   Jelena \t  Jovanović "
                                            << "Jelena";
    QTest::newRow("blank") << "   " << QString();
}

void AccountAccessTest::firstName()
{
    QFETCH(QString, displayName);
    QFETCH(QString, firstName);
    auto backend = std::make_shared<FakeBackend>();
    backend->user = kAlice;
    backend->name = displayName;
    AccountAccess access(backend, NavigationDiagnostics::instance(), {});
    access.start();
    QCOMPARE(access.firstName().value_or(QString()), firstName);
}

void AccountAccessTest::startupFailsInTheConfigurationStage()
{
    std::vector<korvik::app::providers::Override> overrides;
    overrides.push_back(accountConfigProvider.overrideWithValue(AccountConfig(
        QStringLiteral("staging"), QStringLiteral("https://x.example"), QStringLiteral("sb_publishable_x"))));
    korvik::app::providers::ProviderContainer container(std::move(overrides));
    try {
        korvik::testsupport::waitForTask(container.future(accountAccessProvider));
        QFAIL("start-up succeeded");
    } catch (const AccountStartupFailure &failure) {
        QCOMPARE(failure.stage(), AccountStartupStage::configuration);
    }
    const QStringList lines = newLines();
    QVERIFY2(lines.contains("account.startup.failed|reason=configuration"), qPrintable(lines.join('\n')));
    QVERIFY(!lines.contains("account.startup.config_ready"));
}

void AccountAccessTest::startupGivesAStartedAccessState()
{
    auto forgotten = std::make_shared<QStringList>();
    std::vector<korvik::app::providers::Override> overrides;
    overrides.push_back(
        forgetUserProvider.overrideWithValue([forgotten](const QString &userId) { forgotten->append(userId); }));
    korvik::app::providers::ProviderContainer container(std::move(overrides));
    const auto access = korvik::testsupport::waitForTask(container.future(accountAccessProvider));
    QVERIFY(access);
    QCOMPARE(access->state(), AccountAccessState::authRequired);
    QCOMPARE(newLines().mid(0, 2), (QStringList{"account.startup.config_ready", "account.startup.auth_ready"}));

    // The started state signs out through the forgetter its container was given.
    localAccountBackend()->signInLocalAccount();
    QCOMPARE(access->state(), AccountAccessState::online);
    korvik::testsupport::waitForTask(access->signOut());
    QCOMPARE(*forgotten, QStringList{LocalAccountBackend::localUserId()});
}

KORVIK_TEST_GUILESS_MAIN(AccountAccessTest)
#include "account_access_test.moc"
