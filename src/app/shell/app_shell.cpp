/*
 * Builds the main window's frame: a top bar, a stack of section bodies and a bottom bar, where a
 * section keeps its own navigation stack. User navigation goes through select(), a coroutine that
 * first empties the current and the target stack down to their roots, asking pages with registered
 * exit guards, and then renews the target's root page and shows it. openPage() and open() build on
 * select() and push a page once it has succeeded. The per-section state in m_sections is shared by
 * these steps, and the widgets point into it, so it has to outlive them. Work that needs an
 * ancestor, such as the provider container or the root navigator, waits for showEvent().
 */
#include "app/shell/app_shell.h"

#include "app/design/design_brand.h"
#include "app/design/design_icons.h"
#include "app/design/design_menu_panel.h"
#include "app/design/design_nav_item.h"
#include "app/design/lumeno_content.h"
#include "app/diagnostics/diagnostic_routes.h"
#include "app/hooks/app_lifecycle.h"
#include "app/hooks/task_runner.h"
#include "app/navigation/navigator.h"
#include "app/providers/provider_container.h"
#include "app/providers/provider_scope.h"
#include "app/services/providers.h"
#include "app/shell/module_routes.h"
#include "app/shell/placeholder_page.h"
#include "app/shell/shell_sheet.h"
#include "app/shell/shell_top_bar.h"
#include "app/theme/appearance_controller.h"
#include "app/theme/providers/appearance_providers.h"
#include "app/theme/ui/app_theme_applier.h"
#include "core/database/rows/company.h"
#include "core/diagnostics/navigation_diagnostics.h"
#include "core/formatters/date_formatter.h"
#include "core/forms/draft_exit_requests.h"
#include "core/forms/ui/module_exit_scope.h"
#include "features/account/application/account_providers.h"
#include "features/catalog/presentation/catalog_page.h"
#include "features/clients/presentation/clients_page.h"
#include "features/invoices/presentation/invoices_page.h"
#include "features/more/presentation/more_page.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvik::app::shell {

using korvik::diagnostics::DiagnosticEventFields;
using korvik::diagnostics::NavigationDiagnostics;

// What the shell keeps for one section. The constructor makes one for every section along with its
// body, while navigator and rootHost stay null until createStack() has run for that section. The
// two observers and the exit controller are held by value and handed out by address, so a Section
// must not move or die while its widgets live.
struct AppShell::Section
{
    explicit Section(ShellSection section) : diagnosticRoutes(shellSectionName(section)) {}

    QWidget *body = nullptr;
    QPointer<navigation::Navigator> navigator;
    // The lasting container inside the root route. Root pages are swapped within it, so a new
    // revision leaves the route itself on the stack.
    QPointer<QWidget> rootHost;
    ModuleRoutes routes;
    app::diagnostics::DiagnosticRoutes diagnosticRoutes;
    forms::ModuleExitController exitController;
    // Raised by each successful select() of this section, also when the section is already the
    // current one.
    int rootRevision = 0;
};

namespace {

void writeEvent(QLatin1StringView name, std::optional<QString> from, std::optional<QString> to,
                QLatin1StringView reason)
{
    DiagnosticEventFields fields;
    fields.from = std::move(from);
    fields.to = std::move(to);
    fields.reason = reason;
    NavigationDiagnostics::instance().event(name, std::move(fields));
}

} // namespace

AppShell::AppShell(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("appShell"));
    for (ShellSection section : allShellSections())
        m_sections[int(section)] = std::make_unique<Section>(section);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_topBar = new ShellTopBar(this);
    layout->addWidget(m_topBar);

    // Bodies for all sections exist from the start, but a body stays empty until its section is
    // first selected and createStack() fills it.
    m_bodies = new QStackedWidget;
    for (ShellSection section : allShellSections()) {
        auto *body = new QWidget;
        body->setObjectName(QStringLiteral("section-") + shellSectionName(section));
        auto *bodyLayout = new QVBoxLayout(body);
        bodyLayout->setContentsMargins(0, 0, 0, 0);
        new forms::ModuleExitScope(body, &state(section).exitController);
        state(section).body = body;
        m_bodies->addWidget(body);
    }
    m_content = new design::LumenoContent(m_bodies);
    layout->addWidget(m_content, 1);

    m_bottomBar = new QWidget;
    m_bottomBar->setObjectName(QStringLiteral("bottomNavigation"));
    m_bottomBar->setProperty("navigationBar", true);
    auto *bottom = new QHBoxLayout(m_bottomBar);
    bottom->setContentsMargins(4, 2, 4, 2);
    const QList<std::pair<QString, design::DesignIcon>> destinations{
        {QStringLiteral("Početna"), design::DesignIcon::House},
        {QStringLiteral("Fakture"), design::DesignIcon::Document},
        {QStringLiteral("Nova"), design::DesignIcon::Pencil},
        {QStringLiteral("Porezi"), design::DesignIcon::BankBuilding},
        {QStringLiteral("Više"), design::DesignIcon::MoreHorizontal}};
    for (qsizetype i = 0; i < destinations.size(); ++i) {
        auto *button = new QToolButton;
        button->setObjectName(QStringLiteral("bottom-nav-") + destinations[i].first);
        button->setText(destinations[i].first);
        button->setIcon(design::designIcon(destinations[i].second));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // The index is the button's place in destinations, and the switch below relies on it:
        // reordering the list means reordering the cases. Places 2 and 4 are not plain sections
        // but start quickCreate() and modules().
        const int index = int(i);
        connect(button, &QToolButton::clicked, this, [this, index] {
            rebuildBars(); // a click toggles the check; the bar shows the section, not the click
            switch (index) {
            case 0:
                startTask(select(ShellSection::dashboard));
                break;
            case 1:
                startTask(select(ShellSection::invoices));
                break;
            case 2:
                startTask(quickCreate());
                break;
            case 3:
                startTask(select(ShellSection::taxes));
                break;
            default:
                startTask(modules());
                break;
            }
        });
        bottom->addWidget(button);
        m_bottomButtons.append(button);
    }
    layout->addWidget(m_bottomBar);

    connect(&AppLifecycle::instance(), &AppLifecycle::memoryPressure, this, &AppShell::onMemoryPressure);

    // The dashboard is mounted without select(): there is nothing to leave yet, so no exit guard
    // is asked, no navigation.request is written and its root revision stays 0.
    m_visited.insert(ShellSection::dashboard);
    createStack(ShellSection::dashboard);
    showCurrent();
    relayout();

    printNavigationLine(QStringLiteral("shell mounted; initial section=dashboard"));
    writeEvent(QLatin1StringView("shell.mount"), std::nullopt, std::nullopt, QLatin1StringView("AppShell.mount"));
}

AppShell::~AppShell()
{
    printNavigationLine(QStringLiteral("shell disposed; section=") + shellSectionName(m_current));
    writeEvent(QLatin1StringView("shell.dispose"), std::nullopt, std::nullopt, QLatin1StringView("AppShell.dispose"));
    // The root stack's interceptor stays: it holds only a guarded pointer to this shell, and
    // the root navigator may be half-way through its own destruction here.
    // The navigators go before their observers, which live in the sections.
    for (auto &section : m_sections) {
        // Detached first, so that tearing down the stacks below does not report route changes to
        // the observers.
        if (section->navigator) {
            section->navigator->removeObserver(&section->routes);
            section->navigator->removeObserver(&section->diagnosticRoutes);
        }
    }
    // Deleted by hand because C++ destroys the members, m_sections among them, before the QWidget
    // base deletes its children. Left to the base class, the navigators and exit scopes would
    // outlive the Section objects they point into.
    delete m_content;
}

// Indexes by the enum's value without a range check, so the section must be one of
// allShellSections(). The method is const yet gives a mutable Section, since constness does not
// pass through the owning pointer.
AppShell::Section &AppShell::state(ShellSection section) const
{
    return *m_sections[int(section)];
}

// Null for a section whose stack has not been created yet.
navigation::Navigator *AppShell::sectionNavigator(ShellSection section) const
{
    return state(section).navigator;
}

forms::ModuleExitController *AppShell::exitController(ShellSection section) const
{
    return &state(section).exitController;
}

const ModuleRoutes &AppShell::routesOf(ShellSection section) const
{
    return state(section).routes;
}

int AppShell::rootRevision(ShellSection section) const
{
    return state(section).rootRevision;
}

// Gives a section its navigator and root route on first use; later calls return at once, so
// select() can call it every time.
void AppShell::createStack(ShellSection section)
{
    Section &s = state(section);
    if (s.navigator)
        return;
    auto *navigator = new navigation::Navigator(s.body);
    navigator->setObjectName(QStringLiteral("stack-") + shellSectionName(section));
    // The observers must be attached before the root is pushed: returnToRoot() counts the root as
    // the first entry of routes.
    navigator->addObserver(&s.routes);
    navigator->addObserver(&s.diagnosticRoutes);
    s.body->layout()->addWidget(navigator);
    s.navigator = navigator;
    auto buildRoot = [this, section]() -> QWidget * {
        auto *host = new QWidget;
        host->setObjectName(QStringLiteral("section-root-") + shellSectionName(section));
        auto *hostLayout = new QVBoxLayout(host);
        hostLayout->setContentsMargins(0, 0, 0, 0);
        // Set before renewRootPage(), which does nothing without a host.
        state(section).rootHost = host;
        renewRootPage(section);
        return host;
    };
    navigator->pushRoute(navigation::RouteSpec::page(buildRoot, shellSectionName(section)));
}

// Replaces the page inside the section's root host. On a section's first selection there is no
// host yet, so this call from select() returns early and the builder in createStack() makes the
// page instead, already with the raised revision: the first visit to invoices takes it from 0 to 1
// and shows a page marked 1.
void AppShell::renewRootPage(ShellSection section)
{
    QWidget *host = state(section).rootHost;
    if (!host)
        return;
    while (QLayoutItem *item = host->layout()->takeAt(0)) {
        // A layout item does not own its widget, so both are deleted, the widget first while the
        // item can still name it.
        delete item->widget();
        delete item;
    }
    // A fresh root page per revision: a new revision drops the old page and its state.
    QWidget *page = nullptr;
    switch (section) {
    case ShellSection::invoices:
        page = new invoices::InvoicesPage(invoices::InvoiceStatusFilter::all, invoicePages());
        break;
    case ShellSection::clients:
        page = new clients::ClientsPage(invoicePages());
        break;
    case ShellSection::catalog:
        page = new catalog::CatalogPage; // the catalog itself, not the picker
        break;
    case ShellSection::more:
        page = new more::MorePage;
        break;
    // Sections without a case of their own, the dashboard and taxes among them, get a placeholder
    // with their title.
    default:
        page = new PlaceholderPage(shellSectionRootTitle(section));
        break;
    }
    page->setProperty("rootRevision", state(section).rootRevision);
    host->layout()->addWidget(page);
}

void AppShell::showCurrent()
{
    m_bodies->setCurrentWidget(state(m_current).body);
}

// Switches to a section and gives it a fresh root page, even if it is already shown. Returns
// false, leaving m_current as it was, when another selection is running, a page refuses to go or
// the shell is destroyed meanwhile. The request event is written before these checks, so refused
// requests are recorded too.
QCoro::Task<bool> AppShell::select(ShellSection section)
{
    writeEvent(QLatin1StringView("navigation.request"), shellSectionName(m_current), shellSectionName(section),
               QLatin1StringView("AppShell._select.user"));
    // The flag stays set across the awaits below, so a second click while a page is still asking
    // whether to leave is dropped rather than run in between. Each exit with a living shell has to
    // clear it, or later selections would all be refused.
    if (m_selecting)
        co_return false;
    QPointer<AppShell> self(this);
    m_selecting = true;
    try {
        const bool currentAtRoot = co_await returnToRoot(m_current);
        // The shell may be destroyed during the await; from then on no member may be touched, not
        // even m_selecting.
        if (!self)
            co_return false;
        if (!currentAtRoot) {
            m_selecting = false;
            co_return false;
        }
        if (section != m_current) {
            // The target can still hold pages from an earlier visit. If one refuses, the old
            // section stays shown, but its own stack has already been emptied to the root.
            const bool targetAtRoot = co_await returnToRoot(section);
            if (!self)
                co_return false;
            if (!targetAtRoot) {
                m_selecting = false;
                co_return false;
            }
        }
    } catch (...) {
        if (self)
            self->m_selecting = false;
        throw;
    }
    printNavigationLine(QStringLiteral("user selection ") + shellSectionName(m_current) + QStringLiteral(" -> ") +
                        shellSectionName(section));
    // Raised before the page is renewed or the stack created, since both paths stamp the current
    // revision on the new page.
    ++state(section).rootRevision;
    renewRootPage(section);
    m_visited.insert(section);
    m_current = section;
    NavigationDiagnostics::instance().setCurrentSection(shellSectionName(section));
    createStack(section);
    showCurrent();
    rebuildBars();
    m_selecting = false;
    co_return true;
}

// Pops a section's pages from the top until the root is left: with three routes it pops two. True
// means the section is at its root or has no stack yet; false means a page refused or the shell is
// gone. Pages popped before a refusal are not brought back.
QCoro::Task<bool> AppShell::returnToRoot(ShellSection section)
{
    QPointer<AppShell> self(this);
    QPointer<navigation::Navigator> navigator = state(section).navigator;
    if (!navigator)
        co_return true;
    while (state(section).routes.routes().size() >= 2) {
        navigation::Route *top = state(section).routes.routes().last();
        // Pages registered with the exit controller are asked first; others go straight to
        // maybePop().
        if (state(section).exitController.contains(top)) {
            const bool leave = co_await state(section).exitController.confirmLeave(top);
            if (!self)
                co_return false;
            if (!leave)
                co_return false;
        }
        if (!self || !navigator)
            co_return false;
        navigator->maybePop();
        // The old pointer is compared but not dereferenced, as its route may be gone after the
        // pop. If it is still on top, the loop must end here or it would try the same page
        // forever.
        if (!state(section).routes.routes().isEmpty() && state(section).routes.routes().last() == top)
            co_return false; // the page refused to go
    }
    co_return true;
}

// Selects the section, then pushes the page on top of its new root. Nothing is pushed if the
// selection fails. The builder is taken by value so that it lives in the coroutine's frame across
// the awaits.
QCoro::Task<> AppShell::openPage(ShellSection section, navigation::PageBuilder page)
{
    QPointer<AppShell> self(this);
    const bool selected = co_await select(section);
    if (!selected || !self)
        co_return;
    co_await nextEventLoopTurn();
    // Checked again because the user may have moved to another section, or the shell may have
    // gone, during that turn of the event loop.
    if (!self || m_current != section || !state(section).navigator)
        co_return;
    QPointer<navigation::Navigator> navigator = state(section).navigator;
    co_await navigator->push(navigation::RouteSpec::page(std::move(page)));
}

QCoro::Task<> AppShell::open(ShellSection section, DesignAction designAction)
{
    auto build = [designAction]() { return makeDesignActionPage(designAction); };
    co_await openPage(section, std::move(build));
}

design::DesignMenuEntry AppShell::action(ShellSection section, DesignAction designAction)
{
    QPointer<AppShell> self(this);
    // The menu entry can outlive the shell, so its callback goes through the guarded pointer and
    // does nothing once the shell is destroyed.
    return design::DesignMenuEntry::action(designActionIcon(designAction), designActionLabel(designAction),
                                           [self, section, designAction] {
                                               if (self)
                                                   startTask(self->open(section, designAction));
                                           });
}

// Asks about open drafts first; a refusal ends here, before the logout event is written. After the
// provider's future is awaited, the code uses just its local access object, so the shell may
// disappear during the sign-out itself.
QCoro::Task<> AppShell::signOut()
{
    QPointer<AppShell> self(this);
    const bool leave = co_await forms::DraftExitRequests::confirm();
    if (!leave || !self)
        co_return;
    writeEvent(QLatin1StringView("auth.logout_request"), std::nullopt, std::nullopt,
               QLatin1StringView("AppShell.user"));
    try {
        auto *container = providers::ProviderScope::containerOf(this);
        if (!container)
            co_return;
        auto access = co_await container->future(account::accountAccessProvider);
        co_await access->signOut();
    } catch (...) {
        // A failed sign-out is not shown: the local state is cleared either way.
    }
}

// Writes a log line and frees nothing. The depth includes the root route, so a section showing its
// root page reports 1.
void AppShell::onMemoryPressure()
{
    printNavigationLine(QStringLiteral("memory pressure; section=") + shellSectionName(m_current) +
                        QStringLiteral("; depth=") + QString::number(state(m_current).routes.routes().size()));
}

// Runs at every show, since the ancestors looked up here may not exist during construction. The
// two setup calls guard themselves against repeated work.
void AppShell::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    installBackHandler();
    followActiveAgency();
    relayout();
}

void AppShell::followActiveAgency()
{
    // Without a container the flag stays unset, so the next show tries again. Once it is set, a
    // part that fails below is not retried; each has its own try block so that one failure does
    // not stop the others.
    if (m_followsAgency || !providers::ProviderScope::containerOf(this))
        return;
    m_followsAgency = true;
    QPointer<AppShell> self(this);
    try {
        auto appearance = providers::ProviderScope::require(this).read(theme::appearanceProvider);
        m_appearance = appearance;
        connect(appearance.get(), &theme::AppearanceController::changed, this, &AppShell::applyNavigationColor);
        // Applied once by hand, because settings that were ready before the connection send no
        // change for it.
        applyNavigationColor();
    } catch (...) {
        // Without appearance settings the bar keeps its default colour.
    }
    try {
        providers::listenWhileAlive(this, activeAgencyProvider, [self](const auto &) {
            if (self && self->showsAccountButton())
                self->rebuildBars();
        });
    } catch (...) {
        // Outside a workspace there is no agency to follow; the button reads "Moja agencija".
    }
    try {
        // The workspace's tax periods exist before any screen that reads them opens: the
        // dashboard's deadlines and the reminders read only stored periods.
        providers::ProviderScope::require(this).read(taxPeriodCatchUpProvider);
    } catch (...) {
        // Outside a workspace there are no tax periods to catch up.
    }
}

// Does nothing until the settings are ready; the changed signal calls it again later. Without a
// current theme the light colours are used, and without a chosen navigation colour the navy
// default.
void AppShell::applyNavigationColor()
{
    auto appearance = m_appearance.lock();
    if (!appearance || appearance->state() != theme::AppearanceController::State::Ready)
        return;
    const theme::AppTheme *current = theme::currentAppTheme();
    const theme::Brightness brightness = current ? current->brightness : theme::Brightness::Light;
    const auto &settings = appearance->value();
    const theme::Color color =
        settings.navigationColor(brightness).value_or(theme::Color::fromArgb(theme::colors::navigationNavy));
    m_topBar->setColors(color.toQColor(), settings.palette(brightness).gradient());
    m_layoutClass = -1; // the bar's foreground may have changed
    relayout();
}

// Runs again at later shows but acts only when the enclosing navigator differs from the one
// already served, for example after the shell has been moved to another parent.
void AppShell::installBackHandler()
{
    auto *root = navigation::Navigator::of(this);
    if (!root || root == m_rootNavigator)
        return;
    m_rootNavigator = root;
    QPointer<AppShell> self(this);
    // The root stack holds only the shell: its back requests belong to the current section.
    root->setBackInterceptor([self](const QVariant &result) {
        // With the shell gone the request is reported as not handled. While it lives the answer is
        // true even if the section had nothing to pop, so going back at a section's root does not
        // remove the shell from the root stack.
        if (!self)
            return false;
        if (auto *navigator = self->sectionNavigator(self->m_current))
            navigator->maybePop(result);
        return true;
    });
}

void AppShell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

} // namespace korvik::app::shell
