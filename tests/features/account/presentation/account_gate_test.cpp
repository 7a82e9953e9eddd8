// The account gate and panel over an account state without a server.

#include "app/providers/provider_container.h"
#include "core/diagnostics/navigation_diagnostics.h"
#include "core/errors/errors.h"
#include "diagnostics_lines.h"
#include "fake_account_backend.h"
#include "features/account/application/account_access.h"
#include "features/account/application/account_providers.h"
#include "features/account/application/account_startup_failure.h"
#include "features/account/data/platform_account_store.h"
#include "features/account/domain/account_keys.h"
#include "features/account/domain/known_accounts.h"
#include "features/account/presentation/account_gate.h"
#include "features/account/presentation/account_known_login.h"
#include "screen_host.h"
#include "task_wait.h"
#include "test_main.h"

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>

using namespace korvik::account;
using korvik::app::providers::Override;
using korvik::app::providers::ProviderContainer;
using korvik::testsupport::FakeAccountBackend;
using korvik::testsupport::ScreenHost;

// QTest keeps the values of a data column by their meta type, so the enum is declared to Qt before
// it is used as one.
Q_DECLARE_METATYPE(AccountStartupStage)

class AccountGateTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void startupFailureShowsOnlyItsText_data();
    void startupFailureShowsOnlyItsText();
    void ownerOfTheWorkspaceSeesTheContent();
    void withoutAUserThePanelShowsTheChooser();
    void keyboardStartsInTheFirstFieldAndFollowsTheChosenAccount_data();
    void keyboardStartsInTheFirstFieldAndFollowsTheChosenAccount();

private:
    // A member rather than a local of initTestCase, because the diagnostics go on writing here
    // through all the tests. The folder is removed with the test object.
    QTemporaryDir m_logs;
};

void AccountGateTest::initTestCase()
{
    // Runs once, before the first test: ownerOfTheWorkspaceSeesTheContent reads the diagnostics
    // lines back and needs a log to be open by then.
    korvik::diagnostics::NavigationDiagnostics::instance().initializeIn(m_logs.path());
}

void AccountGateTest::startupFailureShowsOnlyItsText_data()
{
    QTest::addColumn<AccountStartupStage>("stage");
    QTest::addColumn<QString>("text");
    // Only a configuration failure has a text of its own. The other two stages share the general
    // start-up text, so the user can't tell them apart on the screen.
    QTest::newRow("configuration") << AccountStartupStage::configuration << AccountGate::configurationFailureText();
    QTest::newRow("authentication") << AccountStartupStage::authentication << AccountGate::startupFailureText();
    QTest::newRow("access") << AccountStartupStage::access << AccountGate::startupFailureText();
}

void AccountGateTest::startupFailureShowsOnlyItsText()
{
    QFETCH(AccountStartupStage, stage);
    QFETCH(QString, text);
    std::vector<Override> overrides;
    // The override makes the start-up itself fail at the chosen stage, so the gate meets the
    // failure while it waits for the account state.
    overrides.push_back(accountAccessProvider.overrideWith(
        [stage](korvik::app::providers::Ref) -> QCoro::Task<std::shared_ptr<AccountAccess>> {
            // The cause carries a text that must stay off the screen. The label count at the end
            // would catch it, even in a second label beside the right one.
            throw AccountStartupFailure(stage, korvik::StateError(QStringLiteral("technical cause")));
            // Never reached, but it makes the lambda a coroutine: the exception is then kept in
            // the task and thrown to whoever awaits it. Without it the throw would leave the call
            // of the lambda directly.
            co_return std::shared_ptr<AccountAccess>();
        }));
    ProviderContainer container(std::move(overrides));
    // The content is itself a label, so that it would turn up among the visible texts if the gate
    // let it through.
    auto *content = new QLabel(QStringLiteral("application content"));
    ScreenHost host(&container, [content] { return new AccountGate(content); });
    QLabel *shown = nullptr;
    // The expression is evaluated again until it holds. The assignment comes first and the null
    // test guards isVisible(), as the label may not exist yet on the early rounds.
    QTRY_VERIFY((shown = host.find<QLabel>(QStringLiteral("accountGateText"))) && shown->isVisible());
    QCOMPARE(shown->text(), text);
    // Gathers the text of each visible label in the window. Comparing with a list of one entry
    // proves both that the text is there and that nothing else is.
    QStringList visibleTexts;
    for (QLabel *label : host.top()->findChildren<QLabel *>())
        if (label->isVisible())
            visibleTexts << label->text();
    QCOMPARE(visibleTexts, QStringList{text});
}

void AccountGateTest::ownerOfTheWorkspaceSeesTheContent()
{
    auto backend = std::make_shared<FakeAccountBackend>();
    // Set before the account state is made, so the gate finds a user who is already signed in.
    backend->user = FakeAccountBackend::localUserId();
    std::vector<Override> overrides;
    overrides.push_back(korvik::testsupport::fakeAccountAccessOverride(backend));
    // The workspace belongs to the same id as the signed-in user. This equality is what the gate
    // reports below as reason=matching.
    overrides.push_back(workspaceUserProvider.overrideWithValue(std::optional<QString>(backend->user)));
    ProviderContainer container(std::move(overrides));
    // The log is shared by the whole run, so only the lines written after this point count as this
    // test's own.
    const qsizetype before = diagnosticsLines().size();
    auto *content = new QLabel(QStringLiteral("application content"));
    content->setObjectName(QStringLiteral("content"));
    ScreenHost host(&container, [content] { return new AccountGate(content); });
    QTRY_VERIFY(content->isVisible());
    auto *panel = host.top()->findChild<AccountPanel *>();
    QCOMPARE(panel->view(), AccountPanel::View::content);
    QVERIFY(diagnosticsLines().mid(before).contains("workspace.owner_check|reason=matching"));

    // Signing out brings the chooser; the same user signing in again, the content.
    backend->signOut();
    QTRY_COMPARE(panel->view(), AccountPanel::View::chooser);
    // The content is hidden, not destroyed: the same pointer must become visible again after the
    // second sign-in.
    QVERIFY(!content->isVisible());
    QTRY_VERIFY(host.top()->findChild<AccountKnownLogin *>());
    backend->signInAs(FakeAccountBackend::localUserId());
    QTRY_COMPARE(panel->view(), AccountPanel::View::content);
    QTRY_VERIFY(content->isVisible());
}

void AccountGateTest::withoutAUserThePanelShowsTheChooser()
{
    auto backend = std::make_shared<FakeAccountBackend>();
    std::vector<Override> overrides;
    overrides.push_back(korvik::testsupport::fakeAccountAccessOverride(backend));
    // The backend has no user and the workspace provider is left as it is, so the panel has
    // neither a signed-in user nor an owner to start from.
    ProviderContainer container(std::move(overrides));
    auto *content = new QLabel(QStringLiteral("application content"));
    ScreenHost host(&container, [content] { return new AccountGate(content); });
    AccountPanel *panel = nullptr;
    QTRY_VERIFY((panel = host.top()->findChild<AccountPanel *>()));
    QTRY_COMPARE(panel->view(), AccountPanel::View::chooser);
    QVERIFY(!content->isVisible());
    // Signed in, but the panel knows no owner (no workspace user, nothing stored): the account
    // home; opening the workspace is refused, as it was not chosen safely.
    backend->signInAs(FakeAccountBackend::localUserId());
    QTRY_COMPARE(panel->view(), AccountPanel::View::home);
    // Waits for the task to end, so that the checks below see the outcome of the refusal and not
    // the state before it.
    korvik::testsupport::waitForTask(panel->openWorkspace());
    QCOMPARE(panel->errorText(), AccountPanel::actionFailureText());
    // A refused opening must not leave an owner behind, since the signed-in user would then count
    // as matching it.
    QVERIFY(!panel->owner());
    QVERIFY(!content->isVisible());
}

void AccountGateTest::keyboardStartsInTheFirstFieldAndFollowsTheChosenAccount_data()
{
    QTest::addColumn<bool>("remembered");
    // The two rows differ only in what the store holds before the start: with an empty list the
    // form takes the keyboard, with one account its row does.
    QTest::newRow("nobody remembered") << false;
    QTest::newRow("an account remembered") << true;
}

void AccountGateTest::keyboardStartsInTheFirstFieldAndFollowsTheChosenAccount()
{
    QFETCH(bool, remembered);
    auto backend = std::make_shared<FakeAccountBackend>();
    const QString user = FakeAccountBackend::localUserId();
    // The state of the fake override, over a store that remembers the account when asked to.
    std::vector<Override> overrides;
    overrides.push_back(accountAccessProvider.overrideWith(
        [backend, remembered, user](korvik::app::providers::Ref ref) -> QCoro::Task<std::shared_ptr<AccountAccess>> {
            // The store uses the key namespace of the container's own configuration, so the list
            // written here lies under the keys that the account state reads.
            auto store = korvik::testsupport::memoryAccountStore(ref.read(accountConfigProvider).keyNamespace());
            if (remembered) {
                KnownAccounts known;
                known.set(user, QStringLiteral("ana@studio.rs"));
                // Awaited before the account state is made, so the remembered account is already
                // stored when the chooser loads its list.
                co_await store->write(QString(keys::knownAccounts), known.toText());
            }
            auto access = std::make_shared<AccountAccess>(
                backend, store, korvik::diagnostics::NavigationDiagnostics::instance(), ref.read(forgetUserProvider));
            // The captured pointer keeps the account state alive until the container is disposed
            // of, and dispose() then ends its work.
            ref.onDispose([access] { access->dispose(); });
            access->start();
            co_return access;
        }));
    ProviderContainer container(std::move(overrides));
    auto *content = new QLabel(QStringLiteral("application content"));
    ScreenHost host(&container, [content] { return new AccountGate(content); });
    // Gives an empty name while no widget has the keyboard, so the waits below can ask again
    // instead of meeting a null pointer.
    const auto focused = [] {
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
    };
    AccountKnownLogin *login = nullptr;
    // Where the keyboard starts depends on the remembered accounts, so the focus is looked at only
    // after the list has been loaded.
    QTRY_VERIFY((login = host.top()->findChild<AccountKnownLogin *>()) && login->isLoaded());
    if (!remembered) {
        // At start-up: the form's e-mail field.
        QTRY_COMPARE(focused(), QStringLiteral("authEmail"));
        return;
    }
    // At start-up: the remembered account. Chosen (it has no PIN), its e-mail is filled in
    // and the password is next.
    QTRY_COMPARE(focused(), QStringLiteral("knownAccount-") + user);
    // Space presses the focused button. The account is chosen from the keyboard alone, which also
    // shows that the row really receives the keys.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QTRY_COMPARE(login->selectedUserId(), std::optional<QString>(user));
    QTRY_COMPARE(focused(), QStringLiteral("password-login"));
}

KORVIK_TEST_MAIN(AccountGateTest)
#include "account_gate_test.moc"
