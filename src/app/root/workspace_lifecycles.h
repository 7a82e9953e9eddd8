#pragma once

#include "app/background/background_workspace.h"

#include <QWidget>

#include <optional>

namespace korvik::app::providers {
class ProviderContainer;
}

namespace korvik::app::root {

// Shows the start-up gate of a workspace and, once the first frame is out, starts the
// notification delivery's set-up and the cloud backup's retry; the retry runs again each
// time the application comes back to the foreground. Neither is awaited: both report
// nothing here.
class BackupLifecycle : public QWidget
{
    Q_OBJECT

public:
    BackupLifecycle(QWidget *child, providers::ProviderContainer &container, QWidget *parent = nullptr);

    // The application came back to the foreground.
    void applicationResumed();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void afterFirstFrame();

    providers::ProviderContainer &m_container;
    bool m_scheduled = false;
    bool m_wasActive = true;
};

// The app shell of an open workspace, registered with the desktop agent as the open
// workspace while it lives; disposing it tells the agent that no workspace is open.
//
// STAND-IN for the notification lifecycle: there are no reminders, tray actions or
// notification checks yet. A pending target is opened by the root (it switches workspaces).
class NotificationLifecycle : public QWidget
{
    Q_OBJECT

public:
    NotificationLifecycle(QWidget *shell, std::optional<background::BackgroundWorkspace> workspace,
                          QWidget *parent = nullptr);
    ~NotificationLifecycle() override;

private:
    std::optional<background::BackgroundWorkspace> m_workspace;
};

} // namespace korvik::app::root
