#pragma once

#include "app/root/workspace_host.h"
#include "features/account/domain/account_workspace_location.h"

#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace korvik::account {
class AccountAccess;
}
namespace korvik::app::providers {
class ProviderContainer;
}

namespace korvik::app::root {

// Finds the signed-in account's workspaces once and opens one: at once when there is at
// most one, after the user's choice when there are several. Only a location that discovery
// listed is ever opened (or, with none, the account's main workspace).
class WorkspaceResolution : public QWidget
{
    Q_OBJECT

public:
    using Discovery = std::function<QCoro::Task<account::AccountWorkspaceLocations>()>;
    using ContainerFactory = std::function<std::unique_ptr<providers::ProviderContainer>(std::optional<QString> path)>;

    static QString failureText();

    WorkspaceResolution(std::shared_ptr<account::AccountAccess> access, Discovery discovery, ContainerFactory factory,
                        QWidget *parent = nullptr);

    WorkspaceHost *host() const { return m_host; }

    // Starts the discovery anew ("Pokušaj ponovo").
    void retry();
    void choose(const account::AccountWorkspaceLocation &location);

Q_SIGNALS:
    void stateChanged();

private:
    QCoro::Task<> discover();
    void showContent(QWidget *content);
    void showLocations();
    void selectNotifiedLocation();
    void openHost(std::optional<QString> path);
    QWidget *signOutButton();

    std::shared_ptr<account::AccountAccess> m_access;
    Discovery m_discovery;
    ContainerFactory m_factory;
    std::optional<account::AccountWorkspaceLocations> m_locations;
    std::optional<account::AccountWorkspaceLocation> m_selected;
    QPointer<QWidget> m_content;
    QPointer<WorkspaceHost> m_host;
    quint64 m_generation = 0;
};

} // namespace korvik::app::root
