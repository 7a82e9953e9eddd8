/*
 * Runs a real AppShell inside a root Navigator and checks how it switches sections, asks leave
 * questions, keeps one route stack per section and reports what it did. Each test builds its shell
 * through makeShell and then calls the shell directly or through the root navigator. Pages stacked
 * by pushGuardedPage get their leave answer from a Guard through answer, so a test can see who was
 * asked. Expected log texts are registered before the call that emits them, because QTest fails a
 * test whose announced message never arrives. The init and cleanup slots do this for the mount and
 * disposal of the shell around every test.
 */
#include "app/design/lumeno_page_scaffold.h"
#include "app/hooks/app_lifecycle.h"
#include "app/hooks/completer.h"
#include "app/hooks/task_runner.h"
#include "app/navigation/navigator.h"
#include "app/navigation/route.h"
#include "app/providers/provider_container.h"
#include "app/providers/provider_scope.h"
#include "app/shell/app_shell.h"
#include "app/shell/module_routes.h"
#include "app/shell/placeholder_page.h"
#include "core/diagnostics/navigation_diagnostics.h"
#include "core/forms/draft_exit_requests.h"
#include "core/forms/ui/module_exit_scope.h"
#include "diagnostics_lines.h"
#include "fake_account_backend.h"
#include "features/account/application/account_access.h"
#include "features/account/application/account_providers.h"
#include "features/more/presentation/more_page.h"
#include "features/settings/presentation/agency_page.h"
#include "task_wait.h"
#include "test_main.h"

#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QTemporaryDir>
#include <QToolButton>

using namespace korvik::app::shell;
using korvik::app::navigation::Navigator;
using korvik::app::navigation::RouteSpec;
using korvik::testsupport::waitForTask;

namespace {

// A leave guard that answers `leave` and counts how often it was asked.
struct Guard
{
    bool leave = false;
    int asked = 0;
};

// The task keeps only the pointer, so the guard must outlive the question. QCoro tasks start
// running when called and nothing is awaited here, so the count has gone up and the answer is
// ready by the time the caller gets the task.
QCoro::Task<bool> answer(Guard *guard)
{
    ++guard->asked;
    co_return guard->leave;
}

} // namespace

class AppShellTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void breakpoints_data();
    void breakpoints();
    void onlyTheDashboardHasAStackAtStart();
    void selectingUnwindsThroughLeaveGuards();
    void selectingTheCurrentSectionGivesAFreshRootPage();
    void actionOpensInTheSectionOfItsMenu();
    void secondSelectionWhileOneRunsIsRefused();
    void rootBackRequestsGoToTheCurrentSection();
    void bottomBarMarksMoreForOtherSections();
    void diagnosticsOfMountSelectionAndDisposal();
    void signOutAsksTheEditorsFirst();
    void routeMirrorFollowsRemovalsAndReplacements();
    void memoryPressureNamesSectionAndDepth();
    void quickCreateOpensTheChosenActionInTheCurrentSection();
    void settingsSectionShowsTheHubAndItsPages();
    void placeholderPagesSitInThePageFrame_data();
    void placeholderPagesSitInThePageFrame();

private:
    void makeShell(int width);
    // Pushes a page with `guard` as its leave question on the section's stack.
    void pushGuardedPage(ShellSection section, Guard &guard);

    // Declared before m_root and therefore destroyed after it, so the log folder is still there if
    // a navigator is left for the destructor to delete.
    QTemporaryDir m_logs;
    // Owns the window and, through its single route, the shell. Resetting it is how a test or
    // cleanup disposes the shell.
    std::unique_ptr<Navigator> m_root;
    // Becomes null when the shell is deleted. The cleanup slot relies on that to tell whether a
    // disposal message is still to come.
    QPointer<AppShell> m_shell;
};

// Runs once for the whole class and points the process-wide diagnostics at the temporary folder.
// Tests that read the log therefore note its line count first and look only at what follows.
void AppShellTest::initTestCase()
{
    korvik::diagnostics::NavigationDiagnostics::instance().initializeIn(m_logs.path());
}

// Registered here because the mount message comes out during makeShell. A new test or data row
// that never mounts a shell would fail on this message.
void AppShellTest::init()
{
    QTest::ignoreMessage(QtInfoMsg, "Trevalo navigation: shell mounted; initial section=dashboard");
}

// Uses a pattern because the section at disposal depends on where the test ended. Tests that reset
// m_root themselves leave m_shell null, so no second message is announced and the reset below does
// nothing.
void AppShellTest::cleanup()
{
    if (m_shell)
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("Trevalo navigation: shell disposed; section=.*"));
    m_root.reset();
}

// The height is fixed at 800 and only the width varies, since the layout variants under test
// depend on the width. The page builder stores the shell in m_shell while handing it to the route.
void AppShellTest::makeShell(int width)
{
    m_root = std::make_unique<Navigator>();
    m_root->pushRoute(RouteSpec::page([this] { return m_shell = new AppShell; }));
    m_root->resize(width, 800);
    m_root->show();
    // A widget counts as visible only when its ancestors are shown too, so the window has to be up
    // before a test compares the bottom bar's visibility.
    QVERIFY(QTest::qWaitForWindowExposed(m_root.get()));
    QVERIFY(m_shell);
}

// Works only for a section that already has a stack: the dashboard, or one selected earlier in the
// test. The guard is held by pointer, so nothing may ask this route's question once the test's
// local Guard is gone.
void AppShellTest::pushGuardedPage(ShellSection section, Guard &guard)
{
    Navigator *navigator = m_shell->sectionNavigator(section);
    QVERIFY(navigator);
    auto *route = navigator->pushRoute(RouteSpec::page([] { return new PlaceholderPage(QStringLiteral("Editor")); }));
    Guard *g = &guard;
    // The question is registered under the route that pushRoute returned, which is how two guarded
    // pages on one stack keep separate answers.
    m_shell->exitController(section)->set(route, [g] { return answer(g); });
}

// The rows sit on both sides of the three limits 700, 1280 and 1600. For example, 699 is narrow
// and compact, 700 is no longer narrow but still compact, and 1280 is the first width that is
// neither.
void AppShellTest::breakpoints_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("narrow");
    QTest::addColumn<bool>("compact");
    QTest::addColumn<bool>("accountButton");
    QTest::newRow("699") << 699 << true << true << false;
    QTest::newRow("700") << 700 << false << true << false;
    QTest::newRow("1279") << 1279 << false << true << false;
    QTest::newRow("1280") << 1280 << false << false << false;
    QTest::newRow("1599") << 1599 << false << false << false;
    QTest::newRow("1600") << 1600 << false << false << true;
}

void AppShellTest::breakpoints()
{
    QFETCH(int, width);
    QFETCH(bool, narrow);
    QFETCH(bool, compact);
    QFETCH(bool, accountButton);
    makeShell(width);
    QCOMPARE(m_shell->isNarrow(), narrow);
    QCOMPARE(m_shell->isCompact(), compact);
    QCOMPARE(m_shell->showsAccountButton(), accountButton);
    QCOMPARE(m_shell->bottomBar()->isVisible(), narrow);
    // The bottom bar exists at every width and is merely hidden, whereas these widgets must be
    // absent when they do not apply. That is why the bar is tested for visibility and these for
    // existence.
    QCOMPARE(m_shell->findChild<QWidget *>("nav-Fakture") != nullptr, !narrow);
    QCOMPARE(m_shell->findChild<QLabel *>("headerCurrentDate") != nullptr, !narrow);
    QCOMPARE(m_shell->findChild<QWidget *>("accountButton") != nullptr, accountButton);
    QVERIFY(m_shell->findChild<QWidget *>("topNavigation"));
}

void AppShellTest::onlyTheDashboardHasAStackAtStart()
{
    makeShell(1280);
    QCOMPARE(m_shell->currentSection(), ShellSection::dashboard);
    // Stacks are created on demand, so sectionNavigator must return null for every section but the
    // dashboard until that section is selected.
    for (ShellSection section : allShellSections())
        QCOMPARE(m_shell->sectionNavigator(section) != nullptr, section == ShellSection::dashboard);
    QTest::ignoreMessage(QtInfoMsg, "Trevalo navigation: user selection dashboard -> clients");
    QVERIFY(waitForTask(m_shell->select(ShellSection::clients)));
    QVERIFY(m_shell->sectionNavigator(ShellSection::clients));
    QVERIFY(m_shell->findChild<QWidget *>("page-title-Klijenti"));
}

void AppShellTest::selectingUnwindsThroughLeaveGuards()
{
    makeShell(1280);
    QTest::ignoreMessage(QtInfoMsg, "Trevalo navigation: user selection dashboard -> invoices");
    QVERIFY(waitForTask(m_shell->select(ShellSection::invoices)));
    Guard lower;
    lower.leave = true;
    Guard upper;
    pushGuardedPage(ShellSection::invoices, lower);
    pushGuardedPage(ShellSection::invoices, upper);
    // The root page plus the two guarded pages make three routes, with upper on top.
    QCOMPARE(m_shell->routesOf(ShellSection::invoices).routes().size(), 3);

    // The top editor says stay: nothing below it is asked and the section stays.
    QVERIFY(!waitForTask(m_shell->select(ShellSection::taxes)));
    QCOMPARE(upper.asked, 1);
    QCOMPARE(lower.asked, 0);
    QCOMPARE(m_shell->currentSection(), ShellSection::invoices);
    QCOMPARE(m_shell->routesOf(ShellSection::invoices).routes().size(), 3);
    // A refused selection has to clear the running state as well, otherwise the second attempt
    // below would be turned away before any guard was asked.
    QVERIFY(!m_shell->isSelecting());

    // Both say leave: closed topmost first, then the switch.
    upper.leave = true;
    QTest::ignoreMessage(QtInfoMsg, "Trevalo navigation: user selection invoices -> taxes");
    QVERIFY(waitForTask(m_shell->select(ShellSection::taxes)));
    // The earlier refusal is not remembered: upper is asked again and goes from 1 to 2, while
    // lower is reached for the first time. Both pages are then gone and only the invoices root
    // page is left.
    QCOMPARE(upper.asked, 2);
    QCOMPARE(lower.asked, 1);
    QCOMPARE(m_shell->currentSection(), ShellSection::taxes);
    QCOMPARE(m_shell->routesOf(ShellSection::invoices).routes().size(), 1);
}

void AppShellTest::selectingTheCurrentSectionGivesAFreshRootPage()
{
    makeShell(1280);
    Guard guard;
    guard.leave = true;
    pushGuardedPage(ShellSection::dashboard, guard);
    // Taken after the guarded page is pushed, so the difference of one measured below comes from
    // the selection alone.
    const int revision = m_shell->rootRevision(ShellSection::dashboard);
    QTest::ignoreMessage(QtInfoMsg, "Trevalo navigation: user selection dashboard -> dashboard");
    QVERIFY(waitForTask(m_shell->select(ShellSection::dashboard)));
    QCOMPARE(guard.asked, 1);
    QCOMPARE(m_shell->routesOf(ShellSection::dashboard).routes().size(), 1);
    QCOMPARE(m_shell->rootRevision(ShellSection::dashboard), revision + 1);
}

void AppShellTest::actionOpensInTheSectionOfItsMenu()
{
    makeShell(1280);
    QTest::ignoreMessage(QtInfoMsg, "Trevalo navigation: user selection dashboard -> clients");
    QVERIFY(waitForTask(m_shell->select(ShellSection::clients)));
    QTest::ignoreMessage(QtInfoMsg, "Trevalo navigation: user selection clients -> reports");
    // The task is started without waiting for its result, and the check below turns the event loop
    // until the root page and the opened page make two routes. The clients stack must stay at one,
    // which shows that the page went to the named section and not to the one it was requested
    // from.
    korvik::app::startTask(m_shell->open(ShellSection::reports, DesignAction::kpo));
    QTRY_COMPARE(m_shell->routesOf(ShellSection::reports).routes().size(), 2);
    QCOMPARE(m_shell->currentSection(), ShellSection::reports);
    QVERIFY(m_shell->sectionNavigator(ShellSection::reports)->findChild<QWidget *>("kpoPage"));
    QCOMPARE(m_shell->routesOf(ShellSection::clients).routes().size(), 1);
}

void AppShellTest::secondSelectionWhileOneRunsIsRefused()
{
    makeShell(1280);
    Guard guard;
    Navigator *navigator = m_shell->sectionNavigator(ShellSection::dashboard);
    auto *route = navigator->pushRoute(RouteSpec::page([] { return new PlaceholderPage(QStringLiteral("Editor")); }));
    // Keeps the leave question open for as long as the test wants, which holds the first selection
    // in the middle of its work.
    korvik::app::Completer<bool> question;
    m_shell->exitController(ShellSection::dashboard)->set(route, [&question] { return question.future(); });
    // The task runs up to the unanswered question before select returns, so the running state can
    // be checked on the next line without turning the event loop.
    auto first = m_shell->select(ShellSection::clients);
    QVERIFY(m_shell->isSelecting());
    // This one must finish with false on its own while the question is still open. If it waited
    // its turn, the wait would never end, because the answer is given only afterwards.
    QVERIFY(!waitForTask(m_shell->select(ShellSection::taxes)));
    question.complete(false);
    QVERIFY(!waitForTask(std::move(first)));
    QCOMPARE(m_shell->currentSection(), ShellSection::dashboard);
}

void AppShellTest::rootBackRequestsGoToTheCurrentSection()
{
    makeShell(1280);
    Guard guard;
    guard.leave = true;
    pushGuardedPage(ShellSection::dashboard, guard);
    QCOMPARE(m_shell->routesOf(ShellSection::dashboard).routes().size(), 2);
    // The root navigator holds just the shell's route, so a pop there would remove the shell. The
    // request has to shorten the dashboard's stack from two routes to one instead, already by the
    // time the call returns.
    QVERIFY(m_root->maybePop());
    QCOMPARE(m_shell->routesOf(ShellSection::dashboard).routes().size(), 1);
    // With only the root page left nothing happens, and the shell stays.
    m_root->maybePop();
    QCOMPARE(m_root->routes().size(), 1);
    QVERIFY(m_shell);
}

void AppShellTest::bottomBarMarksMoreForOtherSections()
{
    makeShell(640);
    QTest::ignoreMessage(QtInfoMsg, "Trevalo navigation: user selection dashboard -> reports");
    QVERIFY(waitForTask(m_shell->select(ShellSection::reports)));
    // Reports has no button of its own in the bar, so the entry at index 4 stands in for it, while
    // the title still names the real section.
    QCOMPARE(m_shell->bottomBarIndex(), 4);
    QVERIFY(m_shell->findChild<QToolButton *>(QStringLiteral("bottom-nav-Više"))->isChecked());
    QVERIFY(!m_shell->findChild<QToolButton *>(QStringLiteral("bottom-nav-Nova"))->isChecked());
    QCOMPARE(m_shell->findChild<QLabel *>("shellSectionTitle")->text(), QStringLiteral("Izveštaji"));
}

void AppShellTest::diagnosticsOfMountSelectionAndDisposal()
{
    const qsizetype before = diagnosticsLines().size();
    makeShell(1280);
    QTest::ignoreMessage(QtInfoMsg, "Trevalo navigation: user selection dashboard -> sef");
    QVERIFY(waitForTask(m_shell->select(ShellSection::sef)));
    QCOMPARE(korvik::diagnostics::NavigationDiagnostics::instance().currentSection(), QStringLiteral("sef"));
    // The test disposes the shell itself so that the disposal line is in the log before it is
    // read. The mount and selection lines fall in the same range because the count was taken
    // before makeShell.
    QTest::ignoreMessage(QtInfoMsg, "Trevalo navigation: shell disposed; section=sef");
    m_root.reset();
    const QStringList lines = diagnosticsLines().mid(before);
    QVERIFY2(lines.contains("shell.mount|reason=AppShell.mount"), qPrintable(lines.join('\n')));
    QVERIFY(lines.contains("navigation.request|from=dashboard|to=sef|reason=AppShell._select.user"));
    QVERIFY(lines.contains("shell.dispose|reason=AppShell.dispose"));
}

void AppShellTest::signOutAsksTheEditorsFirst()
{
    auto backend = std::make_shared<korvik::testsupport::FakeAccountBackend>();
    backend->user = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
    auto access = std::make_shared<korvik::account::AccountAccess>(
        backend, korvik::testsupport::memoryAccountStore(), korvik::diagnostics::NavigationDiagnostics::instance(),
        korvik::account::AccountAccess::ForgetUser());
    // The fake backend already has a user, so access is online before the shell sees it. The
    // sign-out checks need that starting point.
    access->start();
    std::vector<korvik::app::providers::Override> overrides;
    overrides.push_back(korvik::account::accountAccessProvider.overrideWithValue(access));
    korvik::app::providers::ProviderContainer container(std::move(overrides));
    makeShell(1280);
    korvik::app::providers::ProviderScope::attach(m_root.get(), &container);

    Guard older;
    older.leave = true;
    Guard newer; // stays
    // The requests are process-wide and the lambdas refer to local guards, so both handles must be
    // removed before this function returns.
    const auto olderHandle = korvik::forms::DraftExitRequests::add([&older] { return answer(&older); });
    const auto newerHandle = korvik::forms::DraftExitRequests::add([&newer] { return answer(&newer); });
    qsizetype before = diagnosticsLines().size();
    waitForTask(m_shell->signOut());
    // The request added last is asked first. Its refusal ends the sign-out, so older is not asked,
    // access stays online and no logout line is written.
    QCOMPARE(newer.asked, 1);
    QCOMPARE(older.asked, 0);
    QCOMPARE(access->state(), korvik::account::AccountAccessState::online);
    QVERIFY(!diagnosticsLines().mid(before).contains("auth.logout_request|reason=AppShell.user"));

    newer.leave = true;
    // Counted anew so that the line found below can only come from the second attempt.
    before = diagnosticsLines().size();
    waitForTask(m_shell->signOut());
    QCOMPARE(older.asked, 1);
    QCOMPARE(access->state(), korvik::account::AccountAccessState::authRequired);
    QVERIFY(diagnosticsLines().mid(before).contains("auth.logout_request|reason=AppShell.user"));
    korvik::forms::DraftExitRequests::remove(olderHandle);
    korvik::forms::DraftExitRequests::remove(newerHandle);
    QTest::ignoreMessage(QtInfoMsg, "Trevalo navigation: shell disposed; section=dashboard");
    // The provider container is a local of this test, while cleanup runs after it is gone. The
    // window attached to it is therefore destroyed here.
    m_root.reset();
}

void AppShellTest::routeMirrorFollowsRemovalsAndReplacements()
{
    makeShell(1280);
    Navigator *navigator = m_shell->sectionNavigator(ShellSection::dashboard);
    auto page = [] { return new PlaceholderPage(QStringLiteral("Strana")); };
    auto *second = navigator->pushRoute(RouteSpec::page(page));
    auto *third = navigator->pushRoute(RouteSpec::page(page));
    // A reference to the shell's own list, so the later size and last-route checks see each change
    // without fetching it again.
    const auto &routes = m_shell->routesOf(ShellSection::dashboard).routes();
    QCOMPARE(routes.size(), 3);

    QTest::ignoreMessage(QtInfoMsg, "Trevalo navigation: route replaced; depth=3");
    auto *replacement = navigator->replace(third, RouteSpec::page(page));
    QCOMPARE(routes.last(), replacement);

    // The reported depth counts the route that is leaving: the message says 3 although two routes
    // remain afterwards.
    QTest::ignoreMessage(QtInfoMsg, "Trevalo navigation: route removed; depth=3; root=false");
    navigator->remove(second);
    QCOMPARE(routes.size(), 2);
    QCOMPARE(routes.last(), replacement);

    // A replacement the mirror never saw leaves it unchanged but is still reported.
    ModuleRoutes mirror;
    QTest::ignoreMessage(QtInfoMsg, "Trevalo navigation: route replaced; depth=0");
    mirror.didReplace(replacement, second);
    QVERIFY(mirror.routes().isEmpty());
}

void AppShellTest::memoryPressureNamesSectionAndDepth()
{
    makeShell(1280);
    Guard guard;
    pushGuardedPage(ShellSection::dashboard, guard);
    // The depth of 2 is the root page plus the guarded one. This announced message is the whole
    // check, and the test fails if the shell does not react to the process-wide notification.
    QTest::ignoreMessage(QtInfoMsg, "Trevalo navigation: memory pressure; section=dashboard; depth=2");
    korvik::app::AppLifecycle::instance().notifyMemoryPressure();
}

void AppShellTest::quickCreateOpensTheChosenActionInTheCurrentSection()
{
    makeShell(640);
    QTest::ignoreMessage(QtInfoMsg, "Trevalo navigation: user selection dashboard -> clients");
    QVERIFY(waitForTask(m_shell->select(ShellSection::clients)));
    korvik::app::startTask(m_shell->quickCreate());
    QListWidget *list = nullptr;
    // The sheet appears some time after the task starts, so the lookup is repeated until it finds
    // the list. It searches from the root navigator rather than from the shell.
    QTRY_VERIFY((list = m_root->findChild<QListWidget *>(QStringLiteral("quickCreateSheet-list"))));
    QCOMPARE(list->count(), 8);
    QCOMPARE(list->item(6)->text(), QStringLiteral("Novi klijent"));
    // Opening an action selects its section first even when that section is current, hence the
    // message from clients to clients ahead of the new page.
    QTest::ignoreMessage(QtInfoMsg, "Trevalo navigation: user selection clients -> clients");
    // Emitting the signal chooses the seventh entry without depending on where the row is drawn.
    Q_EMIT list->itemClicked(list->item(6));
    QTRY_COMPARE(m_shell->routesOf(ShellSection::clients).routes().size(), 2);
    QVERIFY(m_shell->sectionNavigator(ShellSection::clients)->findChild<QWidget *>("page-title-Novi klijent"));
}

void AppShellTest::settingsSectionShowsTheHubAndItsPages()
{
    makeShell(1280);
    QTest::ignoreMessage(QtInfoMsg, "Trevalo navigation: user selection dashboard -> more");
    QVERIFY(waitForTask(m_shell->select(ShellSection::more)));
    QVERIFY(m_shell->sectionNavigator(ShellSection::more)->findChild<korvik::more::MorePage *>());
    QTest::ignoreMessage(QtInfoMsg, "Trevalo navigation: user selection more -> more");
    korvik::app::startTask(m_shell->open(ShellSection::more, DesignAction::agency));
    // The agency page goes on top of the hub, so the stack holds two routes afterwards.
    QTRY_VERIFY(m_shell->sectionNavigator(ShellSection::more)->findChild<korvik::settings::AgencyPage *>());
    QCOMPARE(m_shell->routesOf(ShellSection::more).routes().size(), 2);
}

void AppShellTest::placeholderPagesSitInThePageFrame_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("inset");
    QTest::newRow("wide") << 1280 << 24;
    QTest::newRow("narrow") << 599 << 16;
}

void AppShellTest::placeholderPagesSitInThePageFrame()
{
    QFETCH(int, width);
    QFETCH(int, inset);
    makeShell(width);
    // The dashboard's root page is itself a placeholder, so nothing has to be pushed or selected
    // first.
    auto *page = m_shell->findChild<PlaceholderPage *>();
    QVERIFY(page);
    auto *scaffold = page->findChild<korvik::design::LumenoPageScaffold *>();
    QVERIFY(scaffold);
    QVERIFY(scaffold->findChild<QWidget *>("page-title-" + page->title()));
    // Retried because the inset may be applied only once the layout has followed the window's
    // width. All four sides must match: 24 at width 1280 and 16 at 599.
    QTRY_COMPARE(scaffold->body()->layout()->contentsMargins(), QMargins(inset, inset, inset, inset));
}

KORVIK_TEST_MAIN(AppShellTest)
#include "app_shell_test.moc"
