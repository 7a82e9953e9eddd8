/*
 * Keeps the list of known workspaces, the open one and the forgotten users in memory, and resolves
 * a notification's target against them. Each change is stored before workspacesChanged is emitted,
 * so listeners read the new state.
 */
#include "app/background/desktop_agent.h"

namespace korvik::app::background {

DesktopAgent &DesktopAgent::instance()
{
    static DesktopAgent agent;
    return agent;
}

QCoro::Task<> DesktopAgent::initialize()
{
    // STAND-IN: no tray to start and nothing stored to load.
    co_return;
}

void DesktopAgent::setKnownWorkspaces(QList<BackgroundWorkspace> workspaces)
{
    m_known = std::move(workspaces);
    Q_EMIT workspacesChanged();
}

std::optional<BackgroundWorkspace>
DesktopAgent::workspaceForTarget(const std::optional<NotificationTarget> &target) const
{
    if (!target)
        return std::nullopt;
    for (const BackgroundWorkspace &workspace : m_known) {
        if (workspace.key == target->workspaceKey && workspace.user == target->userId &&
            !m_forgotten.contains(workspace.user))
            return workspace;
    }
    return std::nullopt;
}

void DesktopAgent::registerOpenWorkspace(std::optional<BackgroundWorkspace> workspace)
{
    if (workspace) {
        // Opening a workspace again lifts an earlier forgetUser for its user.
        m_forgotten.remove(workspace->user);
        bool known = false;
        for (const BackgroundWorkspace &each : std::as_const(m_known))
            known = known || each.key == workspace->key;
        // A known key is not added twice; the existing entry keeps its old fields.
        if (!known)
            m_known.append(*workspace);
    }
    m_open = std::move(workspace);
    Q_EMIT workspacesChanged();
}

// Only hides the user's workspaces from workspaceForTarget; the known list and the open workspace
// stay as they are.
void DesktopAgent::forgetUser(const QString &userId)
{
    m_forgotten.insert(userId);
    Q_EMIT workspacesChanged();
}

} // namespace korvik::app::background
