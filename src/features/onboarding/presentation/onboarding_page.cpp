/*
 * Shows the first-run checklist and the buttons of the current step, and runs what those buttons
 * start. The constructor builds a fixed frame with two empty layouts, and rebuild refills both
 * from m_progress. A click goes through run, which fetches the repository, awaits the action and
 * then invalidates the progress provider; the new progress comes back through setProgress. m_busy
 * spans that whole path and is applied to whatever buttons exist at the time. Since the page can
 * be destroyed during an await, the coroutines check a QPointer before they touch it again.
 */
#include "features/onboarding/presentation/onboarding_page.h"

#include "app/design/design_icon_view.h"
#include "app/design/design_icons.h"
#include "app/design/design_top_bar.h"
#include "app/design/lumeno_content.h"
#include "app/design/lumeno_design.h"
#include "app/design/lumeno_page_scaffold.h"
#include "app/hooks/task_runner.h"
#include "app/navigation/navigator.h"
#include "app/providers/provider_scope.h"
#include "core/forms/ui/action_feedback.h"
#include "core/forms/ui/confirmation_dialog.h"
#include "features/invoices/presentation/editor/historical_invoice_page.h"
#include "features/onboarding/application/onboarding_providers.h"
#include "features/onboarding/data/onboarding_state.h"
#include "features/settings/presentation/invoice_settings_page.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korvik::onboarding {

namespace {

constexpr int kContentWidth = 760;

// Takes the shared pointer by value, so the coroutine frame keeps the repository alive until the
// call has finished.
QCoro::Task<> confirmNew(std::shared_ptr<OnboardingRepository> repository)
{
    co_await repository->confirmNewCompany();
}

// Serves two ways out of the appearance step: directly as the action of "Podesiću kasnije", and
// from appearance() once the settings page is closed.
QCoro::Task<> review(std::shared_ptr<OnboardingRepository> repository)
{
    co_await repository->reviewAppearance();
}

QCoro::Task<> finish(std::shared_ptr<OnboardingRepository> repository)
{
    co_await repository->complete();
}

// Empties a layout so that rebuild can fill it again. Taking index 0 moves the remaining items up,
// and takeAt returns null once the layout is empty, which ends the loop.
void clear(QVBoxLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // Out of the tree at once, deleted once the event that led here is over.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        } else if (QLayout *inner = item->layout())
            delete inner;
        delete item;
    }
}

// Passed as a function to setTintedButtonIcon, so the icon colour comes from the palette given to
// it and not from a colour fixed here. The buttons without a variant use it.
QColor onPrimary(const design::DesignColors &colors)
{
    return colors.onPrimary;
}

// The history and ready titles share this object name, which stays unambiguous because the block
// shows one step at a time.
QLabel *largeTitle(const QString &text)
{
    auto *title = new QLabel(text);
    title->setObjectName(QStringLiteral("onboardingStepTitle"));
    title->setProperty("textStyle", QStringLiteral("titleLarge"));
    title->setWordWrap(true);
    return title;
}

} // namespace

QString OnboardingPage::failureText()
{
    return QStringLiteral("Korak nije sačuvan. Pokušajte ponovo.");
}

// The frame built here stays for the life of the page. Only the contents of m_checklist and
// m_block change later, so a new step does not replace the scroll area around them.
OnboardingPage::OnboardingPage(OnboardingProgress progress, QWidget *parent) : QWidget(parent), m_progress(progress)
{
    setObjectName(QStringLiteral("onboardingPage"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    auto *checklist = new QWidget;
    checklist->setObjectName(QStringLiteral("onboardingChecklist"));
    m_checklist = new QVBoxLayout(checklist);
    m_checklist->setContentsMargins(0, 0, 0, 0);
    m_checklist->setSpacing(10);
    column->addWidget(checklist);
    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);
    auto *block = new QWidget;
    block->setObjectName(QStringLiteral("onboardingStepBlock"));
    m_block = new QVBoxLayout(block);
    m_block->setContentsMargins(0, 0, 0, 0);
    m_block->setSpacing(12);
    column->addWidget(block);

    auto *padded = new QWidget;
    auto *paddedLayout = new QVBoxLayout(padded);
    paddedLayout->addWidget(new design::LumenoContent(content, kContentWidth));
    // Keeps the content at the top when the viewport is taller than the checklist and the block
    // together.
    paddedLayout->addStretch(1);
    design::LumenoDesign::bindPagePadding(padded, paddedLayout);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(padded);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(
        new design::LumenoPageScaffold(scroll, new design::DesignTopBar(QStringLiteral("Početno podešavanje"))));
    // Must come after m_checklist and m_block are created, because rebuild clears and fills both
    // without a null check.
    rebuild();
}

void OnboardingPage::setProgress(OnboardingProgress progress)
{
    // An equal progress keeps the present widgets, so a reload that changed nothing does not
    // recreate the buttons.
    if (progress == m_progress)
        return;
    m_progress = progress;
    rebuild();
}

// Recreates the checklist rows and the step block from m_progress. It can run while an action is
// still in progress, so it ends by applying m_busy to the new buttons.
void OnboardingPage::rebuild()
{
    clear(m_checklist);
    const QList<OnboardingChecklistRow> rows = onboardingChecklist(m_progress);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        auto *row = new QWidget;
        // Numbered from 1 by position, so the first row is "checklist-1" and the fifth
        // "checklist-5", whatever their labels say.
        row->setObjectName(QStringLiteral("checklist-%1").arg(i + 1));
        row->setProperty("done", rows[i].done);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(12);
        // A local copy for the colour lambda below to capture by value: the lambda is handed to
        // the icon view and may be called after rows is gone.
        const bool done = rows[i].done;
        line->addWidget(new design::DesignIconView(
            design::designIcon(done ? design::DesignIcon::CheckCircle : design::DesignIcon::Circle), 24,
            [done](const design::DesignColors &c) { return done ? c.primary : c.onSurfaceVariant; }));
        auto *label = new QLabel(rows[i].label);
        label->setObjectName(QStringLiteral("checklistLabel"));
        label->setWordWrap(true);
        line->addWidget(label, 1);
        m_checklist->addWidget(row);
    }

    clear(m_block);
    // The old pointers refer to widgets that clear has just scheduled for deletion. Left in the
    // list, they would be used by updateEnabled after they are destroyed.
    m_buttons.clear();
    switch (m_progress.step) {
    case OnboardingStep::history: {
        m_block->addWidget(largeTitle(QStringLiteral("Unesite poslednju postojeću fakturu")));
        auto *text = new QLabel(QStringLiteral("Ovaj korak je potreban da bi Trevalo pravilno nastavio numeraciju i "
                                               "uspostavio početno stanje dokumenata."));
        text->setWordWrap(true);
        m_block->addWidget(text);
        QPushButton *enter = button(QStringLiteral("Unesi postojeću fakturu"), QString(),
                                    [this](std::shared_ptr<OnboardingRepository> r) { return history(std::move(r)); });
        design::setTintedButtonIcon(enter, design::designIcon(design::DesignIcon::History), onPrimary);
        button(QStringLiteral("Firma još nema izdatih faktura"), QStringLiteral("outlined"),
               [this](std::shared_ptr<OnboardingRepository> r) { return newCompany(std::move(r)); });
        break;
    }
    case OnboardingStep::appearance: {
        auto *text =
            new QLabel(QStringLiteral("Preporučujemo da pre rada proverite numeraciju, napomene, QR kod, logo, "
                                      "fontove, raspored, podrazumevani rok plaćanja i limite u podešavanjima "
                                      "faktura."));
        text->setWordWrap(true);
        m_block->addWidget(text);
        QPushButton *tune =
            button(QStringLiteral("Podesi izgled fakture"), QString(),
                   [this](std::shared_ptr<OnboardingRepository> r) { return appearance(std::move(r)); });
        design::setTintedButtonIcon(tune, design::designIcon(design::DesignIcon::Tune), onPrimary);
        // The free function is the whole action here: no page is opened, and the step is recorded
        // as reviewed at once.
        button(QStringLiteral("Podesiću kasnije"), QStringLiteral("text"), review);
        break;
    }
    case OnboardingStep::ready: {
        m_block->addWidget(largeTitle(QStringLiteral("Početno podešavanje je završeno.")));
        QPushButton *home = button(QStringLiteral("Idi na početnu stranu"), QString(), finish);
        design::setTintedButtonIcon(home, design::designIcon(design::DesignIcon::House), onPrimary);
        break;
    }
    // These steps have no task on this page, so the block stays empty and m_buttons stays empty
    // with it.
    case OnboardingStep::company:
    case OnboardingStep::completed:
        break;
    }
    // New buttons start out enabled. When the progress arrives before run has finished, this call
    // disables them until m_busy is cleared.
    updateEnabled();
}

// Creates a button, adds it to the block and registers it in m_buttons, so a caller must not add
// it again. The order of calls is therefore the order on screen and in blockButtons(). An empty
// variant leaves the property unset.
QPushButton *OnboardingPage::button(const QString &text, const QString &variant, Action action)
{
    auto *pushButton = new QPushButton(text);
    pushButton->setObjectName(QStringLiteral("onboarding-") + text);
    if (!variant.isEmpty())
        pushButton->setProperty("variant", variant);
    // The lambda keeps its own copy of the action and gives run another one for every click, so a
    // running task does not depend on the button, which a rebuild may delete. With the page as
    // context, the connection ends when the page is destroyed.
    connect(pushButton, &QPushButton::clicked, this, [this, action] { app::startTask(run(action)); });
    m_block->addWidget(pushButton, 0, Qt::AlignLeft);
    m_buttons.append(pushButton);
    return pushButton;
}

void OnboardingPage::updateEnabled()
{
    for (QPushButton *pushButton : std::as_const(m_buttons))
        pushButton->setEnabled(!m_busy);
}

// The action is a parameter by value and so lives in this coroutine's frame. What its lambda
// captured stays valid until the awaited task is over, even if the button that started it is gone.
QCoro::Task<> OnboardingPage::run(Action action)
{
    // Disabled buttons stop clicks, but run is public and can also be called directly; a call
    // during another action ends here without effect.
    if (m_busy)
        co_return;
    // Found before m_busy is set, so a page outside any provider scope returns without leaving its
    // buttons disabled.
    auto *container = app::providers::ProviderScope::containerOf(this);
    if (!container)
        co_return;
    // The page may be deleted during any await below. Once self is null, no member may be read or
    // written, m_busy included.
    QPointer<OnboardingPage> self(this);
    m_busy = true;
    updateEnabled();
    bool failed = false;
    try {
        // Inside the try block, so a repository that cannot be obtained is reported in the same
        // way as an action that fails.
        auto repositoryTask = container->future(onboardingRepositoryProvider);
        const std::shared_ptr<OnboardingRepository> repository = co_await std::move(repositoryTask);
        if (!self)
            co_return;
        co_await action(repository);
        // Also reached when the action returned early, for example after a declined confirmation.
        // If the reloaded progress is equal to the old one, setProgress ignores it. An exception
        // skips this line, so a failed action does not ask for a reload.
        if (self)
            container->invalidate(onboardingProgressProvider);
    } catch (...) {
        // Only noted here, because the notice needs the page, and whether it still exists is
        // checked after the handler.
        failed = true;
    }
    if (!self)
        co_return;
    if (failed) {
        // The messenger is optional: without one the notice is left out, and the buttons are still
        // enabled again below.
        if (const auto messenger = forms::ActionFeedbackMessenger::maybeOf(this))
            messenger->showSnackBar(forms::SnackBar{failureText()});
    }
    m_busy = false;
    updateEnabled();
}

// Waits until the pushed page is closed. Until then run stays suspended, which keeps the buttons
// under that page disabled.
QCoro::Task<> OnboardingPage::history(std::shared_ptr<OnboardingRepository>)
{
    // The repository is not called: when the entry recorded an invoice that proves earlier
    // invoicing, the reloaded step is the next one; otherwise it stays here.
    QPointer<app::navigation::Navigator> navigator = app::navigation::Navigator::of(this);
    if (!navigator)
        co_return;
    auto build = [] { return new invoices::HistoricalInvoicePage; };
    co_await navigator->push(std::move(build));
}

QCoro::Task<> OnboardingPage::newCompany(std::shared_ptr<OnboardingRepository> repository)
{
    QPointer<OnboardingPage> self(this);
    const bool confirmed = co_await forms::showConfirmationDialog(
        this, QStringLiteral("Firma još nema izdatih faktura"),
        QStringLiteral("Potvrđujete da firma nikada nije izdala fakturu?"), QStringLiteral("Potvrdi"),
        QStringLiteral("Otkaži"), QStringLiteral("newCompanyDialog"));
    // Declining the dialog and losing the page both end the action with nothing stored.
    if (!self || !confirmed)
        co_return;
    // The repository was held by this frame while the dialog was open, and is handed on only now
    // that the answer is yes.
    co_await confirmNew(std::move(repository));
}

// The order matters: the settings page is awaited first and the review recorded afterwards. If the
// push throws, the exception goes to run and the step is not marked as reviewed.
QCoro::Task<> OnboardingPage::appearance(std::shared_ptr<OnboardingRepository> repository)
{
    QPointer<OnboardingPage> self(this);
    QPointer<app::navigation::Navigator> navigator = app::navigation::Navigator::of(this);
    // Without a navigator the settings cannot be shown, so the step is not marked as reviewed
    // either.
    if (!navigator)
        co_return;
    auto build = [] { return new settings::InvoiceSettingsPage; };
    co_await navigator->push(std::move(build));
    // Closing the settings completes the step, whatever was changed there.
    if (!self)
        co_return;
    co_await review(std::move(repository));
}

} // namespace korvik::onboarding
