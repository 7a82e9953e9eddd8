/*
 * Decides which top-level view is on screen and swaps it. Account changes, a new pending
 * notification target and a finished sign-in all lead to decide(), which gathers RootInputs, asks
 * decideRootView() and hands the result to showView(). Every view has a string key, and decide()
 * returns early when that key is already showing, so repeated signals do not rebuild a view in
 * use. The chosen user is stored with the account object it was chosen for and counts only while
 * both still match.
 */
#include "app/root/korvik_app.h"

#include "app/background/desktop_agent.h"
#include "app/background/platform_notification_delivery.h"
#include "app/design/enter_presses_buttons.h"
#include "app/providers/provider_scope.h"
#include "app/root/application_theme.h"
#include "app/root/application_view.h"
#include "app/root/root_decision.h"
#include "app/root/workspace_resolution.h"
#include "app/services/providers.h"
#include "core/errors/errors.h"
#include "features/account/application/account_access.h"
#include "features/account/application/account_providers.h"
#include "features/account/application/account_workspace_providers.h"
#include "features/account/data/account_workspaces.h"
#include "features/account/domain/account_failure.h"
#include "features/account/presentation/account_frame.h"
#include "features/account/presentation/account_gate.h"
#include "features/account/presentation/account_known_login.h"

#include <QApplication>
#include <QVBoxLayout>

namespace korvik::app::root {

namespace {

// The root container's one wiring: the features reach no process-wide object of the
// application themselves, so the account state learns here whom to tell about a sign-out.
std::vector<providers::Override> rootOverrides(std::vector<providers::Override> overrides)
{
    overrides.push_back(account::forgetUserProvider.overrideWithValue(
        [](const QString &userId) { background::DesktopAgent::instance().forgetUser(userId); }));
    return overrides;
}

} // namespace

KorvikApp::KorvikApp(std::shared_ptr<const account::AccountWorkspaces> workspaces,
                     std::vector<providers::Override> overrides, QWidget *parent, bool accessLater)
    : QWidget(parent), m_workspaces(std::move(workspaces)),
      m_root(std::make_unique<providers::ProviderContainer>(rootOverrides(std::move(overrides))))
{
    setObjectName(QStringLiteral("korvikApp"));
    setWindowTitle(QStringLiteral("Trevalo - Korvik"));
    providers::ProviderScope::attach(this, m_root.get());
    // Owned through its parent, so it is deleted by the QObject base after m_root has gone; its
    // shared pointer keeps the appearance controller alive until then.
    new ApplicationTheme(*m_root, this);
    if (auto *application = qobject_cast<QApplication *>(QCoreApplication::instance()))
        design::pressFocusedButtonsOnEnter(*application);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The access object and the pending notification target are followed together.
    connect(&background::PlatformNotificationDelivery::desktop(),
            &background::PlatformNotificationDelivery::pendingTargetChanged, this, &KorvikApp::decide);
    if (accessLater)
        decide(); // the loading view, until startAccess()
    else
        startAccess();
}

void KorvikApp::startAccess()
{
    if (m_accessStarted)
        return;
    // Set before listening, so a call that arrives while the account state is being made returns
    // at once.
    m_accessStarted = true;
    // The callback ignores the value it is given, because onAccess() reads the provider itself.
    // That also allows the direct call below to handle the state as it is now.
    m_accessSubscription = m_root->listen(
        account::accountAccessProvider,
        [this](const providers::AsyncValue<std::shared_ptr<account::AccountAccess>> &) { onAccess(); }, false);
    onAccess();
}

// Left to the QWidget base, the view would be destroyed after the members, m_root among them.
// Deleting a null QPointer target does nothing.
KorvikApp::~KorvikApp()
{
    // The views (and a workspace's container) go before the root container they read.
    delete m_view;
    // The callback holds a bare `this`, so it is cut off before the members it uses are destroyed.
    m_accessSubscription.close();
}

void KorvikApp::onAccess()
{
    // A state without a value, whether still loading or failed, gives a null access object, and
    // decide() then shows the loading view.
    const auto state = m_root->read(account::accountAccessProvider);
    std::shared_ptr<account::AccountAccess> access = state.hasValue() ? state.value() : nullptr;
    // Signals are rewired only when the object itself changes. Without the disconnect a replaced
    // account object that someone else still holds could go on triggering decide().
    if (access != m_access) {
        if (m_access)
            disconnect(m_access.get(), nullptr, this, nullptr);
        m_access = access;
        if (m_access)
            connect(m_access.get(), &account::AccountAccess::changed, this, &KorvikApp::decide);
    }
    decide();
}

void KorvikApp::decide()
{
    if (!m_access) {
        if (m_viewKey != QLatin1StringView("loading"))
            showView(QStringLiteral("loading"),
                     new ApplicationView(new account::AccountGate(makeLoadingPage()), false));
        return;
    }
    RootInputs inputs;
    inputs.hasAccess = true;
    // Only the address is compared, and m_selectedAccess is never dereferenced. A selection made
    // for a replaced account object reads as empty.
    inputs.selectedUser = m_selectedAccess == m_access.get() ? m_selectedUser : QString();
    inputs.backendUser = m_access->backend().currentUserId();
    inputs.user = m_access->userId().value_or(QString());
    inputs.authRequired = m_access->state() == account::AccountAccessState::authRequired;
    // A target whose workspace the agent does not know leaves notificationUser empty, so it cannot
    // force a sign-in.
    const auto &target = background::PlatformNotificationDelivery::desktop().pendingTarget();
    if (target && background::DesktopAgent::instance().workspaceForTarget(target))
        inputs.notificationUser = target->userId;
    // If "a" was chosen and the backend now reports "b", the choice is erased for good, and a
    // later return to "a" goes through the chooser again. The inputs keep their copy, but
    // decideRootView() repeats the same test and reaches the same answer.
    if (!keepsSelection(inputs)) {
        m_selectedUser.clear();
        m_selectedAccess = nullptr;
    }
    const QString user = inputs.user;
    // With "a" as selected, backend and state user and no sign-in required, the result is the
    // workspace. A known target for "b" is tested earlier and gives notificationSignIn, even while
    // the workspace of "a" is open.
    const RootView decision = decideRootView(inputs);
    if (decision == RootView::notificationSignIn) {
        // The user id is part of the key: another target for the same user keeps the sign-in form
        // as it is, one for a different user builds a new form.
        const QString key = QStringLiteral("notification-account:") + inputs.notificationUser;
        if (key == m_viewKey)
            return;
        auto *chooser =
            new account::AccountKnownLogin(m_access, false, inputs.notificationUser, [this] { signedIn(); });
        showView(key, new ApplicationView(
                          new account::AccountFrame(QStringLiteral("Prijavite se da otvorite obaveštenje"), chooser),
                          false));
        return;
    }
    if (decision == RootView::workspace) {
        const account::AccountConfig config = m_root->read(account::accountConfigProvider);
        // Namespace "n" and user "u" give "workspace:n:u". A change in either one replaces the
        // whole view and with it the open workspace.
        const QString key = QStringLiteral("workspace:") + config.keyNamespace() + QLatin1Char(':') + user;
        if (key == m_viewKey)
            return;
        auto workspaces = m_workspaces;
        const QString authority = account::workspaceAuthority(config);
        // This lambda and the factory below capture copies and shared pointers, not `this`, so
        // they do not depend on the root view's members when WorkspaceResolution calls them.
        auto discovery = [workspaces, user, authority] {
            return account::discoverAccountWorkspaces(workspaces, user, authority);
        };
        auto access = m_access;
        // The workspace's secrets (the SEF keys) go through the root's keyring connection.
        auto credentials = m_root->read(account::accountCredentialStoreProvider);
        auto factory = [config, access, user, workspaces, credentials](std::optional<QString> path) {
            std::vector<providers::Override> overrides;
            overrides.push_back(credentialStoreProvider.overrideWithValue(credentials));
            return account::createAccountWorkspaceContainer(config, access, user, path, workspaces,
                                                            std::move(overrides));
        };
        showView(key, new WorkspaceResolution(m_access, discovery, factory));
        return;
    }
    if (m_viewKey == QLatin1StringView("account-selection"))
        return;
    auto *chooser = new account::AccountKnownLogin(m_access, false, QString(), [this] { signedIn(); });
    showView(QStringLiteral("account-selection"),
             new ApplicationView(new account::AccountFrame(QStringLiteral("Trevalo - Korvik nalog"), chooser), false));
}

// Runs from the chooser's callback. When the backend has no current user it throws before anything
// is stored, so an earlier selection stays untouched.
void KorvikApp::signedIn()
{
    const QString user = m_access ? m_access->backend().currentUserId() : QString();
    if (user.isEmpty())
        throw account::AccountFailure(account::failure::authRequired);
    m_selectedUser = user;
    m_selectedAccess = m_access.get();
    // Later: the chooser that called us is still on the stack.
    QMetaObject::invokeMethod(this, &KorvikApp::decide, Qt::QueuedConnection);
}

// The new view is already built when the old one is retired, and the old one is destroyed only
// later in the event loop, so for a short time both exist.
void KorvikApp::showView(const QString &key, QWidget *view)
{
    if (m_view) {
        m_view->hide();
        m_view->setParent(nullptr);
        m_view->deleteLater();
    }
    m_viewKey = key;
    m_view = view;
    layout()->addWidget(view);
    view->show();
    // Emitted last, so a receiver that calls viewKey() or view() gets the new ones.
    Q_EMIT viewChanged(key);
}

} // namespace korvik::app::root
