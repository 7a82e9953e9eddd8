/*
 * Runs the whole application window against a fake account backend and real workspace databases in
 * a temporary folder. A test usually prepares workspace files, signs in through
 * chooseLocalAccount(), and then follows the view key, the workspace resolution and its host as
 * they change. Notifications are simulated by setting a pending target on the desktop delivery,
 * after telling the desktop agent which workspaces exist. Both of these are process-wide, so
 * cleanup() empties them between tests. Shell log messages must be announced before the step that
 * causes them.
 */
#include "app/background/cloud_backup_coordinator.h"
#include "app/background/desktop_agent.h"
#include "app/background/platform_notification_delivery.h"
#include "app/providers/provider_container.h"
#include "app/root/application_view.h"
#include "app/root/company_setup_gate.h"
#include "app/root/korvik_app.h"
#include "app/root/workspace_lifecycles.h"
#include "app/root/workspace_resolution.h"
#include "app/services/providers.h"
#include "app/shell/app_shell.h"
#include "core/database/connection.h"
#include "core/database/workspace_migrator.h"
#include "core/diagnostics/navigation_diagnostics.h"
#include "core/forms/recovery_checkpoint.h"
#include "core/platform/known_folders.h"
#include "fake_account_backend.h"
#include "features/account/application/account_access.h"
#include "features/account/application/account_providers.h"
#include "features/account/data/account_workspaces.h"
#include "task_wait.h"
#include "test_main.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

using namespace korvik::app::root;
using korvik::app::background::BackgroundWorkspace;
using korvik::app::background::DesktopAgent;
using korvik::app::background::NotificationTarget;
using korvik::app::background::PlatformNotificationDelivery;
using korvik::testsupport::FakeAccountBackend;

namespace {

// Counts this process's open descriptors through the links in /proc/self/fd. The prefix match also
// catches files that SQLite keeps beside the database, such as one ending in "-wal", so 0 means
// that those are closed too. Where /proc does not exist the result is also 0.
int openHandlesOn(const QString &databasePath)
{
    int count = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    // QDir::System keeps links whose target is not an ordinary existing path, such as a file that
    // was deleted while still open.
    const QStringList names = fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        if (QFile::symLinkTarget(fds.filePath(name)).startsWith(databasePath))
            ++count;
    }
    return count;
}

// A workspace at the current schema with its one company, set up, as company setup leaves it:
// an opening refuses a file whose tables lack declared columns.
void addCompany(const QString &path, const QString &name)
{
    using korvik::database::Connection;
    auto connection = Connection::open(path, Connection::Mode::ReadWriteCreate);
    // The tables have to exist before the insert below, and the migrator brings the new file to
    // the current schema.
    korvik::database::WorkspaceMigrator().open(*connection);
    // With setup_completed at 1 the workspace opens at the shell; without a company it would open
    // at the getting started page.
    connection->execute(QStringLiteral("INSERT INTO companies (name, setup_completed) VALUES (?, 1)"), {name});
}

} // namespace

class KorvikAppTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void choosingTheLocalAccountOpensItsNewWorkspace();
    void severalWorkspacesAreOfferedByCompanyName();
    void failedDiscoveryShowsTheFixedTextAndRetries();
    void notificationOfAnUnlistedWorkspaceOnlyShowsTheBanner();
    void notificationOfAnotherListedWorkspaceSwitchesAfterFlushing();
    void notificationOfAnotherUserAsksForTheirSignIn();
    void backupLifecycleRetriesOnStartAndResume();
    void keyboardStartsInTheGateAndEnterPressesTheFocusedButton();

private:
    QString accountFolder() const
    {
        // The path is made canonical because the tests compare it as text with paths reported by
        // the application, and a temporary folder may be reached through a symbolic link. The
        // folder must already exist, as the canonical path of a missing one is empty.
        return QFileInfo(m_root->path()).canonicalFilePath() + "/documents/Trevalo/" +
               FakeAccountBackend::localUserId();
    }
    void chooseLocalAccount();
    // The account's main workspace with a company that is set up: it opens at the shell.
    void setUpMainWorkspace()
    {
        // The file is placed through prepare(), which ties it to the account. The failed discovery
        // test skips that call and its file is refused.
        addCompany(m_workspaces->prepare(FakeAccountBackend::localUserId(), authority(), std::nullopt),
                   QStringLiteral("Agencija"));
    }
    bool showsGettingStarted() const
    {
        // Answers false while there is no gate yet, so it can be polled from the moment of
        // sign-in.
        auto *gate = m_app->findChild<CompanySetupGate *>();
        return gate && gate->shown() == CompanySetupGate::Shown::GettingStarted;
    }
    static QString authority() { return korvik::account::workspaceAuthority(korvik::account::buildAccountConfig()); }
    static bool bannerShown(QWidget *view)
    {
        auto *banner = view ? view->findChild<QWidget *>(QStringLiteral("notificationBanner")) : nullptr;
        // isVisible() also needs every ancestor to be visible, so this can only be true once the
        // application window has been shown.
        return banner && banner->isVisible();
    }
    // The banner of the view in front: the workspace's own view once one is open.
    QWidget *frontView() const
    {
        auto *resolution = m_app->findChild<WorkspaceResolution *>();
        if (resolution && resolution->host())
            return resolution->host()->view();
        return m_app->view();
    }

    // One folder for the whole run, unlike m_root, because the diagnostics are set up only once,
    // in initTestCase().
    QTemporaryDir m_logs;
    // Replaced before each test, which also deletes the previous test's files. By then cleanup()
    // has closed the application that used them.
    std::unique_ptr<QTemporaryDir> m_root;
    std::shared_ptr<korvik::account::AccountWorkspaces> m_workspaces;
    std::shared_ptr<FakeAccountBackend> m_backend;
    std::unique_ptr<KorvikApp> m_app;
};

void KorvikAppTest::initTestCase()
{
    korvik::diagnostics::NavigationDiagnostics::instance().initializeIn(m_logs.path());
}

void KorvikAppTest::init()
{
    // The order matters: the known folders are rooted at the new temporary folder, so it and its
    // documents folder are made first.
    m_root = std::make_unique<QTemporaryDir>();
    QDir().mkpath(m_root->path() + "/documents");
    m_workspaces = std::make_shared<korvik::account::AccountWorkspaces>(
        std::make_shared<korvik::platform::RootedKnownFolders>(m_root->path()));
}

void KorvikAppTest::cleanup()
{
    // The delivery and the agent outlive each test. A target, open workspace or known list left
    // behind would act on the next test's application.
    PlatformNotificationDelivery::desktop().setPendingTarget(std::nullopt);
    // The message is announced only when a shell is there to log it, since an announced message
    // that never comes fails the test. The pattern leaves the section open, as a test may end in
    // any of them.
    if (m_app && m_app->findChild<korvik::app::shell::AppShell *>())
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("Trevalo navigation: shell disposed.*"));
    m_app.reset();
    m_backend.reset();
    // Cleared after the application is gone, so nothing it registers while closing is left for the
    // next test.
    DesktopAgent::instance().registerOpenWorkspace(std::nullopt);
    DesktopAgent::instance().setKnownWorkspaces({});
}

// Signs in through the real form and returns once the view key names the account's workspace. It
// does not wait for a workspace to open, so callers poll for the state they need. Workspace files,
// and expected shell messages where a single workspace opens by itself, must be in place before
// the call.
void KorvikAppTest::chooseLocalAccount()
{
    m_backend = std::make_shared<FakeAccountBackend>();
    std::vector<korvik::app::providers::Override> overrides;
    overrides.push_back(korvik::testsupport::fakeAccountAccessOverride(m_backend));
    m_app = std::make_unique<KorvikApp>(m_workspaces, std::move(overrides));
    m_app->resize(1280, 720);
    m_app->show();
    QTRY_COMPARE(m_app->viewKey(), QStringLiteral("account-selection"));
    QVERIFY(m_app->findChild<QLabel *>(QStringLiteral("page-title-Trevalo - Korvik nalog")));
    // Nobody remembered yet: the chooser is the sign-in form.
    QLineEdit *email = nullptr;
    // The assignment inside the condition is repeated on every poll, so email holds the field as
    // soon as it exists.
    QTRY_VERIFY((email = m_app->findChild<QLineEdit *>(QStringLiteral("authEmail"))));
    email->setText(QStringLiteral("ana@example.com"));
    m_app->findChild<QLineEdit *>(QStringLiteral("password-login"))->setText(QStringLiteral("lozinka123"));
    m_app->findChild<QPushButton *>(QStringLiteral("authSubmit"))->click();
    // The whole list is compared, so a second sign-in or any other recorded backend call would
    // fail here.
    QTRY_COMPARE(m_backend->calls, QStringList{QStringLiteral("signIn")});
    QTRY_VERIFY(m_app->viewKey().startsWith(QStringLiteral("workspace:trevapp.account.")));
}

void KorvikAppTest::choosingTheLocalAccountOpensItsNewWorkspace()
{
    chooseLocalAccount();
    // A new workspace has no company yet: its first run begins.
    QTRY_VERIFY(showsGettingStarted());
    QVERIFY(m_app->findChild<QWidget *>(QStringLiteral("gettingStartedPage")));
    QVERIFY(!m_app->findChild<korvik::app::shell::AppShell *>());
    const QString database = accountFolder() + "/korvik_app.sqlite";
    QVERIFY(QFileInfo::exists(database));
    // Discovery lists workspaces by their company, so a file that exists and belongs to the
    // account can still be missing from the list.
    QVERIFY(m_workspaces
                ->discover(FakeAccountBackend::localUserId(),
                           korvik::account::workspaceAuthority(korvik::account::buildAccountConfig()))
                .isEmpty()); // bound, but no company yet

    // Signing out takes the workspace away: back at the chooser, nothing left open on the file.
    auto access =
        korvik::testsupport::waitForTask(m_app->rootContainer().future(korvik::account::accountAccessProvider));
    korvik::testsupport::waitForTask(access->signOut());
    // Checked without waiting: the key must have changed by the time signing out has finished. The
    // widgets and the database connection may go later, so the next two checks poll.
    QCOMPARE(m_app->viewKey(), QStringLiteral("account-selection"));
    QTRY_VERIFY(!m_app->findChild<CompanySetupGate *>());
    QTRY_COMPARE(openHandlesOn(database), 0);
}

void KorvikAppTest::severalWorkspacesAreOfferedByCompanyName()
{
    const QString user = FakeAccountBackend::localUserId();
    const QString authority = korvik::account::workspaceAuthority(korvik::account::buildAccountConfig());
    // Zeta is prepared first and as the main workspace, so finding Alfa above it below shows that
    // the list is ordered by company name and not by creation or rank.
    addCompany(m_workspaces->prepare(user, authority, std::nullopt), QStringLiteral("Zeta"));
    addCompany(m_workspaces->prepare(user, authority, accountFolder() + "/druga/korvik_app.sqlite"),
               QStringLiteral("Alfa"));
    chooseLocalAccount();
    QTRY_VERIFY(m_app->findChild<QLabel *>(QStringLiteral("page-title-Izaberite radni prostor")));
    auto *alfa = m_app->findChild<QPushButton *>(QStringLiteral("workspace-Alfa"));
    auto *zeta = m_app->findChild<QPushButton *>(QStringLiteral("workspace-Zeta"));
    QVERIFY(alfa && zeta);
    QVERIFY(alfa->y() < zeta->y());
    // A location that discovery did not list (say, from a notification) is never opened.
    auto *resolution = m_app->findChild<WorkspaceResolution *>();
    // The name matches a listed workspace but the path does not, so this shows that the path
    // decides. No host may appear, and the real choice afterwards must still work.
    resolution->choose({m_root->path() + "/korvik_app.sqlite", QStringLiteral("Alfa")});
    QVERIFY(!resolution->host());
    alfa->click();
    QTRY_VERIFY(resolution->host());
    QCOMPARE(resolution->host()->property("workspacePath").toString(), accountFolder() + "/druga/korvik_app.sqlite");
}

void KorvikAppTest::failedDiscoveryShowsTheFixedTextAndRetries()
{
    // A database in the account folder whose owner is not recorded.
    QDir().mkpath(accountFolder());
    addCompany(accountFolder() + "/korvik_app.sqlite", QStringLiteral("Tuđa"));
    chooseLocalAccount();
    QLabel *text = nullptr;
    QTRY_VERIFY((text = m_app->findChild<QLabel *>(QStringLiteral("workspaceFailureText"))));
    QCOMPARE(text->text(), WorkspaceResolution::failureText());
    // With the refused file gone, the retry finds nothing in the folder and goes on as for a new
    // account, up to the getting started page.
    QFile::remove(accountFolder() + "/korvik_app.sqlite");
    m_app->findChild<QPushButton *>(QStringLiteral("workspaceRetry"))->click();
    QTRY_VERIFY(showsGettingStarted());
}

void KorvikAppTest::notificationOfAnUnlistedWorkspaceOnlyShowsTheBanner()
{
    setUpMainWorkspace();
    QTest::ignoreMessage(QtInfoMsg, "Trevalo navigation: shell mounted; initial section=dashboard");
    chooseLocalAccount();
    QTRY_VERIFY(m_app->findChild<korvik::app::shell::AppShell *>());
    auto *resolution = m_app->findChild<WorkspaceResolution *>();
    // Kept to compare by address later: the same host and the same resolution mean that the open
    // workspace was not closed and opened again.
    WorkspaceHost *host = resolution->host();
    QVERIFY(!bannerShown(frontView()));

    // The agent knows a workspace of this user that discovery does not list: its path is
    // never opened, the open workspace stays, and the banner says the notification is elsewhere.
    const QString user = FakeAccountBackend::localUserId();
    const auto elsewhere = BackgroundWorkspace::make(m_root->path() + "/tuđe/korvik_app.sqlite", user, authority());
    // Added to the current list instead of replacing it, so the agent still knows the open
    // workspace, whose own key is used as a target further down.
    DesktopAgent::instance().setKnownWorkspaces(QList<BackgroundWorkspace>(DesktopAgent::instance().knownWorkspaces())
                                                << elsewhere);
    PlatformNotificationDelivery::desktop().setPendingTarget(NotificationTarget{elsewhere.key, user});
    QTRY_VERIFY(bannerShown(frontView()));
    QCOMPARE(resolution->host(), host);
    QCOMPARE(m_app->findChild<WorkspaceResolution *>(), resolution);

    // A notification of the open workspace itself shows none.
    const QString openKey = DesktopAgent::instance().openWorkspace()->key;
    PlatformNotificationDelivery::desktop().setPendingTarget(NotificationTarget{openKey, user});
    // No polling here: the banner must be gone as soon as the target is set.
    QVERIFY(!bannerShown(frontView()));
    QCOMPARE(resolution->host(), host);

    // Closing the banner clears the pending target.
    PlatformNotificationDelivery::desktop().setPendingTarget(NotificationTarget{elsewhere.key, user});
    QVERIFY(bannerShown(frontView()));
    qobject_cast<QAbstractButton *>(frontView()->findChild<QWidget *>(QStringLiteral("notificationBannerClose")))
        ->click();
    QVERIFY(!PlatformNotificationDelivery::desktop().pendingTarget());
    QVERIFY(!bannerShown(frontView()));
    QCOMPARE(resolution->host(), host);
}

void KorvikAppTest::notificationOfAnotherListedWorkspaceSwitchesAfterFlushing()
{
    const QString user = FakeAccountBackend::localUserId();
    // Two workspaces with companies make the application ask which one to open. That is why the
    // shell message can be announced after signing in: nothing is mounted before the click on
    // Zeta.
    addCompany(m_workspaces->prepare(user, authority(), std::nullopt), QStringLiteral("Zeta"));
    const QString alfaPath = accountFolder() + "/druga/korvik_app.sqlite";
    addCompany(m_workspaces->prepare(user, authority(), alfaPath), QStringLiteral("Alfa"));
    chooseLocalAccount();
    QTest::ignoreMessage(QtInfoMsg, "Trevalo navigation: shell mounted; initial section=dashboard");
    QPushButton *zeta = nullptr;
    QTRY_VERIFY((zeta = m_app->findChild<QPushButton *>(QStringLiteral("workspace-Zeta"))));
    zeta->click();
    QTRY_VERIFY(m_app->findChild<korvik::app::shell::AppShell *>());
    auto *resolution = m_app->findChild<WorkspaceResolution *>();
    QPointer<WorkspaceHost> zetaHost = resolution->host();

    // An open editor's checkpoint must be written while its workspace is still there.
    QPointer<korvik::app::shell::AppShell> zetaShell = zetaHost->findChild<korvik::app::shell::AppShell *>();
    int flushes = 0;
    bool shellAliveAtFlush = false;
    // Only the address of this variable matters, as the identity under which the checkpoint is
    // added and later removed.
    int key = 0;
    korvik::forms::RecoveryCheckpoint::add(&key, [&] {
        ++flushes;
        // Overwritten on each flush, so the check at the end speaks for the last one, the one most
        // likely to come too late.
        shellAliveAtFlush = !zetaShell.isNull();
    });

    const auto alfa = BackgroundWorkspace::make(alfaPath, user, authority(), QStringLiteral("Alfa"));
    DesktopAgent::instance().setKnownWorkspaces(QList<BackgroundWorkspace>(DesktopAgent::instance().knownWorkspaces())
                                                << alfa);
    // The switch closes Zeta's shell and mounts one for Alfa, so one message of each kind is
    // expected.
    QTest::ignoreMessage(QtInfoMsg, "Trevalo navigation: shell disposed; section=dashboard");
    QTest::ignoreMessage(QtInfoMsg, "Trevalo navigation: shell mounted; initial section=dashboard");
    PlatformNotificationDelivery::desktop().setPendingTarget(NotificationTarget{alfa.key, user});
    // Nothing is clicked here: setting the target alone must move the application to the other
    // workspace, because discovery lists its path.
    QTRY_COMPARE(resolution->host()->path(), std::optional<QString>(alfaPath));
    QTRY_VERIFY(!zetaHost);
    // Removed before the closing checks, because the callback refers to local variables and must
    // not stay registered after this function returns.
    korvik::forms::RecoveryCheckpoint::remove(&key);
    // At least one flush is required, but the exact number is left open.
    QVERIFY(flushes >= 1);
    QVERIFY(shellAliveAtFlush);
    // Once the target's workspace is the open one, no banner is left.
    QTRY_COMPARE(DesktopAgent::instance().openWorkspace()->key, alfa.key);
    QVERIFY(!bannerShown(frontView()));
}

void KorvikAppTest::notificationOfAnotherUserAsksForTheirSignIn()
{
    setUpMainWorkspace();
    QTest::ignoreMessage(QtInfoMsg, "Trevalo navigation: shell mounted; initial section=dashboard");
    chooseLocalAccount();
    QTRY_VERIFY(m_app->findChild<korvik::app::shell::AppShell *>());
    const QString other = QStringLiteral("11111111-1111-4111-8111-111111111111");
    const auto theirs = BackgroundWorkspace::make(m_root->path() + "/njihov/korvik_app.sqlite", other, authority());
    // The list now holds only the other user's workspace, so the target below can lead nowhere
    // else.
    DesktopAgent::instance().setKnownWorkspaces({theirs});
    QTest::ignoreMessage(QtInfoMsg, "Trevalo navigation: shell disposed; section=dashboard");
    PlatformNotificationDelivery::desktop().setPendingTarget(NotificationTarget{theirs.key, other});
    // The key carries the id of the user who has to sign in, and it must change at once. The old
    // shell may take longer to go, so that check polls.
    QCOMPARE(m_app->viewKey(), "notification-account:" + other);
    QVERIFY(m_app->findChild<QLabel *>(QStringLiteral("page-title-Prijavite se da otvorite obaveštenje")));
    QTRY_VERIFY(!m_app->findChild<korvik::app::shell::AppShell *>());
    // Looks at the application's own view directly, since no workspace is open that could show the
    // banner.
    QVERIFY(bannerShown(m_app->view()));

    // Once the target no longer maps to a known workspace, the chosen account's workspace
    // comes back, without a banner.
    QTest::ignoreMessage(QtInfoMsg, "Trevalo navigation: shell mounted; initial section=dashboard");
    // The user is still the other one but the key is unknown, so the target as a whole no longer
    // leads anywhere. The earlier choice of account was kept, and its workspace returns without
    // another sign-in.
    PlatformNotificationDelivery::desktop().setPendingTarget(NotificationTarget{QStringLiteral("nepoznat"), other});
    QVERIFY(m_app->viewKey().startsWith(QStringLiteral("workspace:")));
    QTRY_VERIFY(m_app->findChild<korvik::app::shell::AppShell *>());
    QVERIFY(!bannerShown(frontView()));
}

void KorvikAppTest::backupLifecycleRetriesOnStartAndResume()
{
    setUpMainWorkspace();
    // The count belongs to the process-wide delivery and includes earlier tests, so only the
    // difference is checked: opening one workspace adds exactly one call.
    const int initializations = PlatformNotificationDelivery::desktop().initializeCalls();
    QTest::ignoreMessage(QtInfoMsg, "Trevalo navigation: shell mounted; initial section=dashboard");
    chooseLocalAccount();
    QTRY_VERIFY(m_app->findChild<korvik::app::shell::AppShell *>());
    auto *host = m_app->findChild<WorkspaceResolution *>()->host();
    const auto coordinator = host->container()->read(korvik::app::cloudBackupCoordinatorProvider);
    // The first retry comes from opening the workspace, with no resume involved.
    QTRY_COMPARE(coordinator->retryRuns(), 1);
    QCOMPARE(PlatformNotificationDelivery::desktop().initializeCalls(), initializations + 1);
    // Called directly, so the test does not depend on the platform reporting a resume. It is
    // checked without waiting, so the run must be counted before the call returns: 1 becomes 2.
    host->findChild<BackupLifecycle *>()->applicationResumed();
    QCOMPARE(coordinator->retryRuns(), 2);

    // Built while the workspace is open, because its key can no longer be asked for after signing
    // out. The same target is then looked up before and after.
    const NotificationTarget own{DesktopAgent::instance().openWorkspace()->key, FakeAccountBackend::localUserId()};
    QVERIFY(DesktopAgent::instance().workspaceForTarget(own));

    // Signing out disposes the coordinator with its workspace, and the agent forgets the user.
    QTest::ignoreMessage(QtInfoMsg, "Trevalo navigation: shell disposed; section=dashboard");
    auto access =
        korvik::testsupport::waitForTask(m_app->rootContainer().future(korvik::account::accountAccessProvider));
    korvik::testsupport::waitForTask(access->signOut());
    QTRY_VERIFY(coordinator->isDisposed());
    QTRY_VERIFY(!DesktopAgent::instance().openWorkspace());
    QVERIFY(!DesktopAgent::instance().workspaceForTarget(own));
}

void KorvikAppTest::keyboardStartsInTheGateAndEnterPressesTheFocusedButton()
{
    // Repeats the set-up of chooseLocalAccount() instead of calling it, because that helper
    // presses the button with a click and this test has to do it from the keyboard.
    m_backend = std::make_shared<FakeAccountBackend>();
    std::vector<korvik::app::providers::Override> overrides;
    overrides.push_back(korvik::testsupport::fakeAccountAccessOverride(m_backend));
    m_app = std::make_unique<KorvikApp>(m_workspaces, std::move(overrides));
    m_app->resize(1280, 720);
    m_app->show();
    QLineEdit *email = nullptr;
    // The field must be visible as well as present, since a hidden widget cannot hold the keyboard
    // focus checked next.
    QTRY_VERIFY((email = m_app->findChild<QLineEdit *>(QStringLiteral("authEmail"))) && email->isVisible());
    // At start-up the gate's first field takes the keyboard.
    QTRY_COMPARE(QApplication::focusWidget(), email);
    email->setText(QStringLiteral("ana@example.com"));
    m_app->findChild<QLineEdit *>(QStringLiteral("password-login"))->setText(QStringLiteral("lozinka123"));
    // Enter on a focused button presses it, as space does (Qt does so only in its QDialogs).
    auto *submit = m_app->findChild<QPushButton *>(QStringLiteral("authSubmit"));
    // Focus is moved to the button first. Return pressed in a text field could submit the form by
    // another route and would prove nothing about buttons.
    submit->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(submit->hasFocus());
    QTest::keyClick(submit, Qt::Key_Return);
    // Exactly one sign-in is expected, so a key press that triggered the button twice would fail
    // here.
    QTRY_COMPARE(m_backend->calls, QStringList{QStringLiteral("signIn")});
    QTRY_VERIFY(m_app->viewKey().startsWith(QStringLiteral("workspace:trevapp.account.")));
}

KORVIK_TEST_MAIN(KorvikAppTest)
#include "korvik_app_test.moc"
