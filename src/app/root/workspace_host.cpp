/*
 * Opens one workspace and takes it down again. The host makes the container, attaches it as the
 * provider scope, gives it a theme and then nests the start-up gate in the backup lifecycle and
 * that in an application view. makeStartupGate() also derives the identity that the setup gate
 * later passes on for registration with the desktop agent.
 */
#include "app/root/workspace_host.h"

#include "app/providers/provider_container.h"
#include "app/providers/provider_scope.h"
#include "app/root/application_theme.h"
#include "app/root/application_view.h"
#include "app/root/company_setup_gate.h"
#include "app/root/workspace_lifecycles.h"
#include "core/forms/recovery_checkpoint.h"
#include "features/account/application/account_providers.h"
#include "features/account/presentation/account_pin_page.h"

#include <QVBoxLayout>

namespace korvik::app::root {

QWidget *makeStartupGate(providers::ProviderContainer &container, const std::optional<QString> &path)
{
    auto *gate = new QWidget;
    gate->setObjectName(QStringLiteral("startupGate"));
    auto *layout = new QVBoxLayout(gate);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const auto access = container.read(account::accountAccessProvider);
    // The account state is read once and not followed: without a loaded state, an account object
    // and a user id, the setup gate stands alone with no PIN prompt.
    if (access.hasValue() && access.value() && access.value()->userId()) {
        auto *prompt = new account::AccountPinPrompt(access.value());
        prompt->setProperty("userId", *access.value()->userId());
        layout->addWidget(prompt);
    }
    // The workspace as the desktop agent knows it. The account's main workspace, opened
    // without a path, is registered under an empty path.
    std::optional<background::BackgroundWorkspace> workspace;
    // Without a workspace user the identity stays empty, and the shell later registers no open
    // workspace.
    if (const std::optional<QString> user = container.read(account::workspaceUserProvider)) {
        const QString authority = account::workspaceAuthority(container.read(account::accountConfigProvider));
        workspace = background::BackgroundWorkspace::make(path.value_or(QString()), *user, authority);
    }
    layout->addWidget(new CompanySetupGate(container, std::move(workspace)), 1);
    return gate;
}

// The factory takes no argument, so the caller has to bind into it the same path it passes here;
// the host uses `path` only for the workspace's identity.
WorkspaceHost::WorkspaceHost(ContainerFactory factory, std::optional<QString> path, QWidget *parent)
    : QWidget(parent), m_container(factory()), m_path(std::move(path))
{
    setObjectName(QStringLiteral("workspaceHost"));
    providers::ProviderScope::attach(this, m_container.get());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    new ApplicationTheme(*m_container, this);
    // `true` marks the workspace application: the view adds the account gate, and its banner stays
    // hidden for notifications of this workspace.
    m_view = new ApplicationView(new BackupLifecycle(makeStartupGate(*m_container, m_path), *m_container), true);
    layout->addWidget(m_view);
}

WorkspaceHost::~WorkspaceHost()
{
    // Whatever takes the workspace away, open editors save their drafts before it goes.
    forms::RecoveryCheckpoint::flush();
    // As a child the view would otherwise outlive m_container, to which BackupLifecycle holds a
    // plain reference.
    delete m_view;
    m_container.reset();
}

} // namespace korvik::app::root
