/*
 * Looks up the account's workspaces and shows one page at a time: loading, failure with a retry, a
 * choice list, or the opened workspace host. Construction calls retry, which starts the discover
 * coroutine; its result goes to showLocations, which either lists buttons that lead back through
 * choose or calls openHost. Each page passes through showContent, which replaces the previous one.
 * m_locations is set only between a successful discovery and the next retry, and it gates both
 * choose and the reaction to a notification. m_generation lets a newer discovery overrule an older
 * one that is still running.
 */
#include "app/root/workspace_resolution.h"

#include "app/background/desktop_agent.h"
#include "app/background/platform_notification_delivery.h"
#include "app/design/design_icons.h"
#include "app/hooks/task_runner.h"
#include "app/providers/provider_container.h"
#include "app/root/application_view.h"
#include "app/root/workspace_host.h"
#include "features/account/application/account_access.h"
#include "features/account/presentation/account_frame.h"

#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcResolution, "korvik.app.root.workspace")

namespace korvik::app::root {

QString WorkspaceResolution::failureText()
{
    return QStringLiteral("Radni prostor nije moguće bezbedno otvoriti. Podaci nisu menjani.");
}

WorkspaceResolution::WorkspaceResolution(std::shared_ptr<account::AccountAccess> access, Discovery discovery,
                                         ContainerFactory factory, QWidget *parent)
    : QWidget(parent), m_access(std::move(access)), m_discovery(std::move(discovery)), m_factory(std::move(factory))
{
    setObjectName(QStringLiteral("workspaceResolution"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(&background::PlatformNotificationDelivery::desktop(),
            &background::PlatformNotificationDelivery::pendingTargetChanged, this, [this] {
                if (m_locations)
                    showLocations();
            });
    retry();
}

// Turns the pending notification into m_selected; the caller has to make sure that m_locations is
// set. The target must belong to the current user, the agent must know its key for that user, and
// that workspace's path must be in the list. When a check fails, m_selected keeps its earlier
// value, so a choice already made survives an unrelated notification.
void WorkspaceResolution::selectNotifiedLocation()
{
    const auto &target = background::PlatformNotificationDelivery::desktop().pendingTarget();
    if (!target || !m_access->userId() || *m_access->userId() != target->userId)
        return;
    // Only a location that discovery listed can be selected: the notification's own path
    // is compared with the list, never opened by itself.
    for (const auto &workspace : background::DesktopAgent::instance().knownWorkspaces()) {
        if (workspace.key != target->workspaceKey || workspace.user != target->userId)
            continue;
        for (const auto &location : std::as_const(*m_locations)) {
            if (location.path == workspace.path)
                m_selected = location;
        }
    }
}

void WorkspaceResolution::showContent(QWidget *content)
{
    if (m_content) {
        // The old page is hidden at once but deleted later, because the swap can be started by a
        // click on one of its own buttons, and a sender must not be destroyed while its signal is
        // being delivered.
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = content;
    layout()->addWidget(content);
    Q_EMIT stateChanged();
}

QWidget *WorkspaceResolution::signOutButton()
{
    auto *button = new QPushButton(QStringLiteral("Odjavi se"));
    button->setObjectName(QStringLiteral("workspaceSignOut"));
    std::weak_ptr<account::AccountAccess> weak = m_access;
    connect(button, &QPushButton::clicked, this, [weak] {
        if (auto access = weak.lock())
            startTask(access->signOut());
    });
    return button;
}

void WorkspaceResolution::retry()
{
    m_locations.reset();
    showContent(new ApplicationView(makeLoadingPage(), false));
    startTask(discover());
}

QCoro::Task<> WorkspaceResolution::discover()
{
    QPointer<WorkspaceResolution> self(this);
    const quint64 generation = ++m_generation;
    std::optional<account::AccountWorkspaceLocations> found;
    try {
        found = co_await m_discovery();
    } catch (...) {
        qCWarning(lcResolution) << "workspace discovery failed";
    }
    // Two quick retries give generations 1 and 2; when the first search ends, 1 no longer equals
    // m_generation and its result or failure is dropped. self is tested first, since m_generation
    // cannot be read once the widget is gone.
    if (!self || generation != m_generation)
        co_return;
    if (!found) {
        // One fixed text whatever the cause: nothing was changed, and the cause is for support.
        auto *body = new QWidget;
        auto *column = new QVBoxLayout(body);
        auto *text = new QLabel(failureText());
        text->setObjectName(QStringLiteral("workspaceFailureText"));
        text->setWordWrap(true);
        column->addWidget(text);
        auto *again = new QPushButton(QStringLiteral("Pokušaj ponovo"));
        again->setObjectName(QStringLiteral("workspaceRetry"));
        connect(again, &QPushButton::clicked, this, &WorkspaceResolution::retry);
        column->addWidget(again);
        column->addWidget(signOutButton());
        showContent(new ApplicationView(new account::AccountFrame(QStringLiteral("Radni prostor"), body), false));
        co_return;
    }
    m_locations = std::move(found);
    showLocations();
}

void WorkspaceResolution::showLocations()
{
    const auto &locations = *m_locations;
    selectNotifiedLocation();
    // With two locations and nothing selected the list is shown; after a choice or a matching
    // notification the same call falls through to the host.
    if (locations.size() > 1 && !m_selected) {
        auto *body = new QWidget;
        auto *column = new QVBoxLayout(body);
        for (const auto &location : locations) {
            auto *row = new QPushButton(design::designIcon(design::DesignIcon::BankBuilding), location.companyName);
            row->setObjectName(QStringLiteral("workspace-") + location.companyName);
            row->setMinimumHeight(44);
            connect(row, &QPushButton::clicked, this, [this, location] { choose(location); });
            column->addWidget(row);
        }
        column->addWidget(signOutButton());
        showContent(
            new ApplicationView(new account::AccountFrame(QStringLiteral("Izaberite radni prostor"), body), false));
        return;
    }
    std::optional<QString> path;
    if (m_selected)
        path = m_selected->path;
    else if (!locations.isEmpty())
        path = locations.first().path;
    openHost(path);
}

void WorkspaceResolution::choose(const account::AccountWorkspaceLocation &location)
{
    if (!m_locations || !m_locations->contains(location))
        return; // only what discovery listed is opened
    m_selected = location;
    showLocations();
}

void WorkspaceResolution::openHost(std::optional<QString> path)
{
    // The comparison with m_content matters after a retry: the loading page is current then, while
    // the old host may still await deletion, so even an equal path gets a new host. Without a
    // retry, selecting the open path again changes nothing.
    if (m_host && m_content == m_host && m_host->path() == path)
        return; // the same workspace stays open
    ContainerFactory factory = m_factory;
    auto *host = new WorkspaceHost([factory, path] { return factory(path); }, path);
    host->setProperty("workspacePath", path.value_or(QString()));
    showContent(host);
    m_host = host;
}

} // namespace korvik::app::root
