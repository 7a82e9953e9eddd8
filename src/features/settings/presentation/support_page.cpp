/*
 * Shows the support page as two cards, one that exports the diagnostics package and one that opens
 * the about page. Each button starts a coroutine of the page as a task. The export keeps a busy
 * flag and the button's enabled state in step while it waits, and reports its outcome only if the
 * page still exists.
 */
#include "features/settings/presentation/support_page.h"

#include "app/design/design_top_bar.h"
#include "app/design/lumeno_page_scaffold.h"
#include "app/design/lumeno_surface.h"
#include "app/diagnostics/about_page.h"
#include "app/diagnostics/diagnostics_providers.h"
#include "app/hooks/task_runner.h"
#include "app/navigation/navigator.h"
#include "app/providers/provider_scope.h"
#include "core/errors/user_text.h"
#include "core/forms/ui/action_feedback.h"
#include "core/forms/ui/section_heading.h"
#include "features/settings/presentation/settings_page_support.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korvik::settings {

namespace {

// One card of the page: a heading, a wrapping explanation and a button kept at its natural width
// on the left.
QWidget *section(const QString &title, const QString &text, QPushButton *action)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(new forms::SectionHeading(title, true));
    auto *body = new QLabel(text);
    body->setWordWrap(true);
    column->addWidget(body);
    column->addWidget(action, 0, Qt::AlignLeft);
    return new design::LumenoSurface({box});
}

} // namespace

// The general text for a failed export, handed to userFacingText together with the exception.
QString SupportPage::failureText()
{
    return QStringLiteral("Dijagnostika nije izvezena. Pokušajte ponovo.");
}

SupportPage::SupportPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("supportPage"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    m_export = new QPushButton(QStringLiteral("Izvezi dijagnostiku"));
    m_export->setObjectName(QStringLiteral("supportExport"));
    // The click handler cannot await, so the coroutine is handed to startTask.
    connect(m_export, &QPushButton::clicked, this, [this] { app::startTask(exportDiagnostics()); });
    column->addWidget(section(QStringLiteral("Dijagnostika"),
                              QStringLiteral("Paket dijagnostike sadrži tehničke podatke o programu i očišćen dnevnik "
                                             "rada, bez podataka o firmi, klijentima i fakturama. Sačuvajte ga i "
                                             "pošaljite podršci."),
                              m_export));

    auto *about = new QPushButton(QStringLiteral("O aplikaciji"));
    about->setObjectName(QStringLiteral("supportAbout"));
    about->setProperty("variant", QStringLiteral("outlined"));
    connect(about, &QPushButton::clicked, this, [this] { app::startTask(openAbout()); });
    column->addWidget(section(QStringLiteral("O aplikaciji"), QStringLiteral("Verzija i build programa."), about));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The column goes into the shared scroll area first, which gives it the page padding and keeps
    // the cards at the top.
    layout->addWidget(new design::LumenoPageScaffold(settingsScrollArea(content),
                                                     new design::DesignTopBar(QStringLiteral("Podrška"))));
}

QCoro::Task<> SupportPage::exportDiagnostics()
{
    auto *container = app::providers::ProviderScope::containerOf(this);
    // The flag is tested and set with no co_await in between, so a second call during a running
    // export returns at once. A page outside any provider scope does nothing either.
    if (m_busy || !container)
        co_return;
    // The page may be closed while the package is being written, and this pointer then becomes
    // null.
    QPointer<SupportPage> self(this);
    m_busy = true;
    m_export->setEnabled(false);
    std::optional<QString> path;
    std::exception_ptr failure;
    try {
        const auto diagnostics = container->read(app::diagnostics::supportDiagnosticsProvider);
        path = co_await diagnostics->exportPackage();
    } catch (...) {
        // The exception is kept so that the busy state is reset in one place for both outcomes.
        failure = std::current_exception();
    }
    // This test must come before any use of a member, as the page may no longer exist after the
    // wait.
    if (!self)
        co_return;
    m_busy = false;
    m_export->setEnabled(true);
    if (failure) {
        forms::showActionFeedback(this, userFacingText(failure, failureText()), forms::FeedbackKind::Error);
        co_return;
    }
    // Without a path nothing was saved, so no notice is shown.
    if (path)
        forms::showActionFeedback(this, QStringLiteral("Dijagnostika je sačuvana: ") + *path,
                                  forms::FeedbackKind::Success);
}

QCoro::Task<> SupportPage::openAbout()
{
    // Without a navigator around the page there is nowhere to push to, and the call ends quietly.
    QPointer<app::navigation::Navigator> navigator = app::navigation::Navigator::of(this);
    if (!navigator)
        co_return;
    // The page is passed as a builder, which leaves its construction to the navigator.
    auto build = [] { return new app::diagnostics::AboutPage; };
    co_await navigator->push(std::move(build));
}

} // namespace korvik::settings
