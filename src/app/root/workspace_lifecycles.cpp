/*
 * Two wrapper widgets tie background work to the lifetime of what they show. BackupLifecycle waits
 * for its first show event, starts both tasks from a zero timer and repeats the backup retry on
 * each return to the foreground. NotificationLifecycle registers its workspace on construction and
 * withdraws it on destruction, unless a different one has been registered since.
 */
#include "app/root/workspace_lifecycles.h"

#include "app/background/cloud_backup_coordinator.h"
#include "app/background/desktop_agent.h"
#include "app/background/platform_notification_delivery.h"
#include "app/hooks/task_runner.h"
#include "app/providers/provider_container.h"
#include "app/services/providers.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcLifecycles, "korvik.app.root.lifecycles")

namespace korvik::app::root {

namespace {

QCoro::Task<> initializeDelivery(background::PlatformNotificationDelivery *delivery)
{
    co_await delivery->initialize();
}

// The coordinator is taken by value: the coroutine frame holds its own shared pointer, so the
// object survives until the retry ends even if the workspace's container is gone by then.
QCoro::Task<> retry(std::shared_ptr<background::CloudBackupCoordinator> coordinator)
{
    co_await coordinator->retryPending();
}

} // namespace

BackupLifecycle::BackupLifecycle(QWidget *child, providers::ProviderContainer &container, QWidget *parent)
    : QWidget(parent), m_container(container)
{
    setObjectName(QStringLiteral("backupLifecycle"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    // Connected to this view, so the observation ends with it: after a sign-out nothing
    // reaches the closed workspace's coordinator.
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        // Starting from the real state matters when the view is built in the background: the next
        // activation then counts as a return.
        m_wasActive = gui->applicationState() == Qt::ApplicationActive;
        connect(gui, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            const bool active = state == Qt::ApplicationActive;
            // Only the change from not active to active counts. Active, inactive, active gives one
            // retry, and a repeated active gives none.
            if (active && !m_wasActive)
                applicationResumed();
            m_wasActive = active;
        });
    }
}

void BackupLifecycle::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Qt sends a show event each time the widget is shown again, so the flag limits the start-up
    // work to the first.
    if (m_scheduled)
        return;
    m_scheduled = true;
    // The zero timer lets the event loop finish the current event first. With this widget as its
    // context, the call is dropped if the widget is destroyed before then.
    QTimer::singleShot(0, this, &BackupLifecycle::afterFirstFrame);
}

void BackupLifecycle::afterFirstFrame()
{
    // Caught separately from the backup, so a failure to obtain the notification delivery does not
    // keep the first retry from running.
    try {
        startTask(initializeDelivery(m_container.read(platformNotificationProvider)));
    } catch (const std::exception &error) {
        qCWarning(lcLifecycles) << "notification delivery unavailable:" << error.what();
    }
    applicationResumed();
}

void BackupLifecycle::applicationResumed()
{
    try {
        // Reading it builds the coordinator in this workspace's container.
        startTask(retry(m_container.read(cloudBackupCoordinatorProvider)));
    } catch (const std::exception &error) {
        qCWarning(lcLifecycles) << "cloud backup unavailable:" << error.what();
    }
}

NotificationLifecycle::NotificationLifecycle(QWidget *shell, std::optional<background::BackgroundWorkspace> workspace,
                                             QWidget *parent)
    : QWidget(parent), m_workspace(std::move(workspace))
{
    setObjectName(QStringLiteral("notificationLifecycle"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(shell);
    // Uses the member, since the parameter has been moved from. An empty workspace registers that
    // none is open.
    background::DesktopAgent::instance().registerOpenWorkspace(m_workspace);
}

NotificationLifecycle::~NotificationLifecycle()
{
    // A workspace opened in the meantime (the old one goes later) keeps its registration.
    auto &agent = background::DesktopAgent::instance();
    const auto &open = agent.openWorkspace();
    // When workspace B replaces A, B registers while A still exists. A's destructor then finds B's
    // key, which differs from its own, and leaves it alone.
    if (!open || (m_workspace && open->key == m_workspace->key))
        agent.registerOpenWorkspace(std::nullopt);
}

} // namespace korvik::app::root
