#pragma once

#include "app/background/background_workspace.h"

#include <QList>
#include <QObject>
#include <QSet>

#include <QCoro/QCoroTask>

#include <optional>

namespace korvik::app::background {

// The process-wide background agent: the workspaces it knows, the one the notification
// lifecycle registered as open, and the mapping from a notification to its workspace.
//
// STAND-IN: there is no tray, no stored preferences and no periodic check yet.
// `initialize` sets nothing up; the agent knows the workspaces registered as open in this
// run (and any given through `setKnownWorkspaces`, in place of the store).
class DesktopAgent : public QObject
{
    Q_OBJECT

public:
    static DesktopAgent &instance();

    QCoro::Task<> initialize();

    const QList<BackgroundWorkspace> &knownWorkspaces() const { return m_known; }
    void setKnownWorkspaces(QList<BackgroundWorkspace> workspaces);

    // The first known workspace with the target's key and user whose user was not forgotten.
    std::optional<BackgroundWorkspace> workspaceForTarget(const std::optional<NotificationTarget> &target) const;

    // The open workspace, or none. Registering one also makes it known.
    void registerOpenWorkspace(std::optional<BackgroundWorkspace> workspace);
    const std::optional<BackgroundWorkspace> &openWorkspace() const { return m_open; }

    void forgetUser(const QString &userId);

Q_SIGNALS:
    void workspacesChanged();

private:
    QList<BackgroundWorkspace> m_known;
    std::optional<BackgroundWorkspace> m_open;
    QSet<QString> m_forgotten;
};

} // namespace korvik::app::background
