/*
 * Builds the frame that surrounds both the account screens and an open workspace. The banner keeps
 * no state of its own: each signal from the notification delivery or the desktop agent makes it
 * ask notificationBannerShown() again. Below it a navigator starts with the caller's page as its
 * first route, and the process-wide diagnostics observer watches that navigator until the view is
 * destroyed.
 */
#include "app/root/application_view.h"

#include "app/background/desktop_agent.h"
#include "app/background/platform_notification_delivery.h"
#include "app/diagnostics/diagnostic_routes.h"
#include "app/navigation/navigator.h"
#include "core/forms/ui/action_feedback.h"
#include "features/account/presentation/account_gate.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvik::app::root {

namespace {

// The one root navigation observer of the process, shared by every application view.
app::diagnostics::DiagnosticRoutes &rootDiagnostics()
{
    // Built on the first call and kept until the process ends, so it outlasts the navigators it
    // observes, and the destructor below removes the very object the constructor added.
    static app::diagnostics::DiagnosticRoutes routes(QStringLiteral("root"));
    return routes;
}

} // namespace

QWidget *makeLoadingPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("loadingView"));
    auto *layout = new QVBoxLayout(page);
    auto *bar = new QProgressBar;
    // An equal minimum and maximum of 0 puts the bar in its busy state, which shows activity
    // without a percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setMaximumWidth(240);
    layout->addStretch();
    layout->addWidget(bar, 0, Qt::AlignCenter);
    layout->addStretch();
    return page;
}

bool notificationBannerShown(bool workspaceApplication)
{
    const auto &agent = background::DesktopAgent::instance();
    const auto workspace =
        agent.workspaceForTarget(background::PlatformNotificationDelivery::desktop().pendingTarget());
    if (!workspace)
        return false;
    // Inside a workspace, a notification of that very workspace needs no banner.
    if (workspaceApplication && agent.openWorkspace() && agent.openWorkspace()->key == workspace->key)
        return false;
    return true;
}

QWidget *makeNotificationBanner(QWidget *parent, bool workspaceApplication)
{
    auto *banner = new QWidget(parent);
    banner->setObjectName(QStringLiteral("notificationBanner"));
    auto *row = new QHBoxLayout(banner);
    auto *texts = new QVBoxLayout;
    auto *title = new QLabel(QStringLiteral("Obaveštenje za drugi radni prostor"));
    QFont font = title->font();
    font.setBold(true);
    title->setFont(font);
    texts->addWidget(title);
    texts->addWidget(new QLabel(QStringLiteral("Prijavite se nalogom vlasnika ovog radnog prostora.")));
    row->addLayout(texts, 1);
    auto *close = new QToolButton;
    close->setObjectName(QStringLiteral("notificationBannerClose"));
    close->setText(QStringLiteral("×"));
    close->setToolTip(QStringLiteral("Zatvori"));
    auto &delivery = background::PlatformNotificationDelivery::desktop();
    // The banner is not hidden directly; its visibility follows the delivery's target through the
    // connection below.
    QObject::connect(close, &QToolButton::clicked, banner, [&delivery] { delivery.setPendingTarget(std::nullopt); });
    row->addWidget(close);
    // The bare pointer is sound because both connections use the banner as their context object,
    // so Qt drops them when it is destroyed.
    auto update = [banner, workspaceApplication] { banner->setVisible(notificationBannerShown(workspaceApplication)); };
    QObject::connect(&delivery, &background::PlatformNotificationDelivery::pendingTargetChanged, banner, update);
    QObject::connect(&background::DesktopAgent::instance(), &background::DesktopAgent::workspacesChanged, banner,
                     update);
    // The signals report only later changes, so a target already pending at construction needs
    // this first evaluation.
    banner->setVisible(notificationBannerShown(workspaceApplication));
    return banner;
}

ApplicationView::ApplicationView(QWidget *home, bool workspace, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("applicationView"));
    auto *column = new QWidget;
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);
    m_banner = makeNotificationBanner(column, workspace);
    columnLayout->addWidget(m_banner);

    m_navigator = new navigation::Navigator;
    m_navigator->setObjectName(QStringLiteral("rootNavigator"));
    m_navigator->addObserver(&rootDiagnostics());
    // The builder returns the widget the caller made, the same one at each call, rather than
    // creating a page.
    m_navigator->pushRoute(navigation::RouteSpec::page([home] { return home; }, QStringLiteral("home")));
    QWidget *content = m_navigator;
    // The gate goes around the navigator, so m_navigator still points at the page stack itself and
    // navigator() means the same in both kinds of view.
    if (workspace)
        content = new account::AccountGate(m_navigator);
    columnLayout->addWidget(content, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new forms::ActionFeedbackHost(column));
}

ApplicationView::~ApplicationView()
{
    // The navigator is a descendant widget, deleted only after this body has run, so the pointer
    // is still valid here.
    m_navigator->removeObserver(&rootDiagnostics());
}

} // namespace korvik::app::root
