// The editor's overflow menu "Dodatne opcije" and the conversion of a pro-forma. The actions
// themselves belong to the action controller; the editor decides what it offers, hands the
// controller its unsaved-changes flag and follows the controller's callbacks.

#include "app/design/design_icons.h"
#include "app/design/design_menu_panel.h"
#include "app/design/design_top_bar.h"
#include "app/hooks/task_runner.h"
#include "app/navigation/navigator.h"
#include "app/navigation/route.h"
#include "app/providers/provider_scope.h"
#include "app/services/providers.h"
#include "core/errors/user_text.h"
#include "core/forms/ui/action_feedback.h"
#include "features/invoices/application/invoices_providers.h"
#include "features/invoices/domain/sef_refresh_proof.h"
#include "features/invoices/presentation/actions/invoice_action_controller.h"
#include "features/invoices/presentation/actions/invoice_action_menu.h"
#include "features/invoices/presentation/actions/invoice_preview_page.h"
#include "features/invoices/presentation/editor/invoice_editor_object_names.h"
#include "features/invoices/presentation/editor/invoice_editor_page.h"
#include "features/invoices/presentation/editor/invoice_editor_preview_data.h"

#include <QTimer>
#include <QToolButton>

namespace korvik::invoices {

namespace names = editor_names;

using app::navigation::Navigator;
using app::navigation::Route;
using app::navigation::RouteSpec;
using app::providers::ProviderScope;

namespace {

// The editor is open already, and conversion has its own button.
bool belongsToOpenEditor(InvoiceAction action)
{
    // Used as the removeIf predicate in overflowActions: true drops the action from the menu.
    return action == InvoiceAction::view || action == InvoiceAction::edit || action == InvoiceAction::complete ||
           action == InvoiceAction::convert;
}

} // namespace

// Works out the menu from the stored document and the flags kept by refreshOverflow. A document
// that is not stored yet offers the preview alone.
QList<InvoiceAction> InvoiceEditorPage::overflowActions() const
{
    const std::optional<InvoiceDetails> &details = m_state->fields().details;
    if (!details)
        return {InvoiceAction::preview};
    bool refreshed = false;
    if (auto *container = ProviderScope::containerOf(this)) {
        // Read once per call and not watched. That is enough because the click handler calls this
        // method each time the menu opens.
        const std::optional<SefRefreshProof> proof =
            container->read(sefStornoRefreshProofProvider(details->invoice.id));
        // Without a provider container, refreshed stays false and the actions are offered as for a
        // status that was not refreshed.
        refreshed = wasSefStatusExplicitlyRefreshed(details->invoice, proof);
    }
    QList<InvoiceAction> actions =
        offeredInvoiceActions(details->invoice, m_stornoEnabled, refreshed, m_sefServicesPresent);
    actions.removeIf(belongsToOpenEditor);
    return actions;
}

// Builds the "Dodatne opcije" button for a page header. showPhase calls this for each new view
// that shows the button, and m_overflow then points at the latest one.
QWidget *InvoiceEditorPage::makeOverflowButton()
{
    QToolButton *button = design::makeDesignIconButton(design::designIcon(design::DesignIcon::MoreVertical),
                                                       QStringLiteral("Dodatne opcije"));
    button->setObjectName(names::overflow);
    QPointer<InvoiceEditorPage> self(this);
    // The entries are put together at the click, not when the button is made, so they follow the
    // document and flags of that moment. The button is the sender, so it exists whenever this
    // runs.
    connect(button, &QToolButton::clicked, this, [self, button] {
        // The busy state is tested again because the button is disabled by a queued refresh, and a
        // click can arrive before that refresh has run.
        if (!self || self->m_state->isBusy())
            return;
        // A document that is not stored yet has no row; the preview's label needs none.
        const std::optional<InvoiceDetails> &details = self->m_state->fields().details;
        QList<design::DesignMenuEntry> entries =
            invoiceMenuEntries(self->overflowActions(), details ? details->invoice : database::Invoice());
        // The choice comes back later, when the page may be gone, hence the second test of self. A
        // value that is not an InvoiceAction is ignored.
        design::openDesignMenu(button, std::move(entries), [self](const QVariant &value) {
            if (self && value.canConvert<InvoiceAction>())
                app::startTask(self->runAction(value.value<InvoiceAction>()));
        });
    });
    // Stored first, since refreshOverflow sets the enabled state through m_overflow.
    m_overflow = button;
    refreshOverflow();
    return button;
}

// Brings the button's enabled state up to date and keeps two subscriptions behind the menu's
// flags: one for the SEF services, made once, and one for the storno setting, made anew when the
// document's company changes. It runs after each form refresh, so both parts must do nothing when
// already set up.
void InvoiceEditorPage::refreshOverflow()
{
    if (m_overflow)
        m_overflow->setEnabled(!m_state->isBusy());
    // Without a container no subscription is made, and a later call tries again.
    if (!m_sefServicesSubscription && ProviderScope::containerOf(this)) {
        QPointer<InvoiceEditorPage> page(this);
        m_sefServicesSubscription = app::providers::listenWhileAlive(
            this, app::sefDocumentServicesPresentProvider, [page](const app::providers::AsyncValue<bool> &state) {
                // Loading and failure both count as absent, so the flag is true only on a value
                // that says so.
                if (page)
                    page->m_sefServicesPresent = state.hasValue() && state.value();
            });
    }
    const std::optional<InvoiceDetails> &details = m_state->fields().details;
    if (!details || m_followedCompany == details->invoice.companyId || !ProviderScope::containerOf(this))
        return;
    // The old listener goes first, or an answer for the previous company could still overwrite the
    // flag.
    delete m_companySubscription;
    m_followedCompany = details->invoice.companyId;
    // The flag belonged to the previous company. It is reset before listening starts, so that a
    // value delivered during the call is not wiped out.
    m_stornoEnabled = false;
    QPointer<InvoiceEditorPage> self(this);
    m_companySubscription =
        app::providers::listenWhileAlive(this, app::sefStornoEnabledProvider(details->invoice.companyId),
                                         [self](const app::providers::AsyncValue<bool> &state) {
                                             if (self)
                                                 self->m_stornoEnabled = state.hasValue() && state.value();
                                         });
}

// Runs the action the page was opened with, at most once. refresh() calls it last, so the form
// exists by then; only convert leads to anything here.
void InvoiceEditorPage::handleInitialAction()
{
    if (m_initialActionHandled)
        return;
    // Set before the checks, so later refreshes stop at the top. A request that fails a check,
    // here or in the timer, is dropped and not tried again.
    m_initialActionHandled = true;
    if (m_state->inputs().initialAction != InvoiceAction::convert)
        return;
    // After the frame that shows the form: the question then stands over a drawn page.
    QPointer<InvoiceEditorPage> self(this);
    // The page may have been hidden or changed before the timer fires, so the conditions are
    // tested inside it: visible, a pro-forma, still a draft, and stored.
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->isVisible())
            return;
        if (self->m_state->isProforma() && self->m_state->isDraft() && self->m_state->fields().details)
            app::startTask(self->convertToInvoice());
    });
}

// Runs one menu action. Only one runs at a time, and none during a save. The preview takes a path
// of its own, because it needs no stored document and does not set actionRunning.
QCoro::Task<> InvoiceEditorPage::runAction(InvoiceAction action)
{
    QPointer<InvoiceEditorPage> self(this);
    const InvoiceEditorFields &f = m_state->fields();
    if (f.saving || f.actionRunning)
        co_return;
    if (action == InvoiceAction::preview) {
        co_await previewForm();
        co_return;
    }
    if (!f.details)
        co_return;
    // Held until the action ends. Meanwhile the back guard sees no changes to ask about, as its
    // hasChanges tests this flag.
    m_state->set(&InvoiceEditorFields::actionRunning, true);
    InvoiceActionCallbacks callbacks;
    // The controller may call back after the page has gone, so the callbacks hold a QPointer and
    // test it first.
    callbacks.onChanged = [self]() -> QCoro::Task<> {
        if (self)
            co_await self->reloadDetails();
    };
    callbacks.onDeleted = [self] {
        if (!self)
            return;
        // Removes this page's own route instead of popping, so the right page goes even if another
        // one lies on top of it.
        if (Route *route = Route::of(self); route && route->navigator())
            route->navigator()->remove(route);
    };
    callbacks.onOpenInvoice = [self](qint64 invoiceId) -> QCoro::Task<> {
        if (self)
            self->replaceBy(invoiceId);
        co_return;
    };
    callbacks.agencySettingsPage = m_state->inputs().agencySettingsPage;
    std::exception_ptr failure;
    try {
        // hasUnsavedChanges is read once, as the action starts; edits made while it runs do not
        // alter the flag it was given.
        co_await InvoiceActionController::runAction(this, *f.details, action, std::move(callbacks),
                                                    m_state->hasUnsavedChanges());
    } catch (...) {
        // Kept instead of handled here, so that actionRunning is cleared on success and failure
        // alike before the exception goes on to the caller.
        failure = std::current_exception();
    }
    // An action that deletes or replaces the document can destroy this page, and m_state with it.
    if (self)
        m_state->set(&InvoiceEditorFields::actionRunning, false);
    if (failure)
        std::rethrow_exception(failure);
}

// Shows the PDF preview of what the form holds now, unsaved edits included. A failure ends in a
// message and is not passed on.
QCoro::Task<> InvoiceEditorPage::previewForm()
{
    QPointer<InvoiceEditorPage> self(this);
    bool failed = false;
    try {
        // The client chosen in the form, as the watched list has it now; a client missing
        // from the list previews as the document holds it.
        std::optional<database::Client> client = m_state->currentClient(m_customers);
        if (!client)
            client = m_state->fields().client;
        co_await openInvoicePreview(this, invoiceEditorPreviewData(*m_state, client));
    } catch (...) {
        failed = true;
    }
    if (self && failed)
        forms::showActionFeedback(this, QStringLiteral("Pregled PDF-a nije dostupan."), forms::FeedbackKind::Error);
}

// Fetches the stored document again after an action changed it. The id comes from the inputs, so a
// page opened for a new document does nothing, and if the backend finds no document the present
// copy stays.
QCoro::Task<> InvoiceEditorPage::reloadDetails()
{
    QPointer<InvoiceEditorPage> self(this);
    const std::optional<qint64> id = m_state->inputs().invoiceId;
    if (!id)
        co_return;
    const std::optional<InvoiceDetails> details = co_await m_backend.details(*id);
    // Only the stored document changes: what the user typed stays as it is.
    if (self && details)
        m_state->set(&InvoiceEditorFields::details, details);
}

// Puts an editor for another invoice in the place of this page, so that going back does not return
// here.
void InvoiceEditorPage::replaceBy(qint64 invoiceId)
{
    Route *route = Route::of(this);
    if (!route || !route->navigator())
        return;
    // The loaded document decides its real kind and market.
    InvoiceEditorInputs inputs;
    inputs.invoiceId = invoiceId;
    inputs.agencySettingsPage = m_state->inputs().agencySettingsPage;
    // The given backend is handed on, not the resolved m_backend. If none was given, the new page
    // finds its own when first shown.
    const std::optional<InvoiceEditorBackend> backend = m_givenBackend;
    const InvoiceEditorDialogs dialogs = m_dialogs;
    // Captures copies and not this, because the route may build the page after this one is
    // destroyed.
    auto build = [inputs, backend, dialogs] { return new InvoiceEditorPage(inputs, backend, dialogs); };
    route->navigator()->replace(route, RouteSpec::page(std::move(build)));
}

// Creates an invoice from the stored pro-forma and opens it in place of this page. Without a
// linked invoice it first refuses unsaved edits and asks for consent; with one it skips both and
// goes straight to the backend, then opens the id that comes back.
QCoro::Task<> InvoiceEditorPage::convertToInvoice()
{
    QPointer<InvoiceEditorPage> self(this);
    const std::optional<qint64> proformaId = m_state->inputs().invoiceId;
    if (!proformaId || m_state->fields().saving)
        co_return;
    if (!m_state->fields().linkedInvoiceId) {
        // The backend is given only the pro-forma's id, so edits still in the form would not reach
        // the new invoice.
        if (m_state->hasUnsavedChanges()) {
            forms::showActionFeedback(this, QStringLiteral("Sačuvajte izmene predračuna pre kreiranja fakture."),
                                      forms::FeedbackKind::Error);
            co_return;
        }
        const bool yes = co_await m_dialogs.confirm(
            this, QStringLiteral("Napraviti fakturu iz predračuna?"),
            QStringLiteral("Nastaje nova faktura povezana sa predračunom. Predračun i njegova rezervacija ostaju "
                           "nepromenjeni dok novu fakturu ne izdate."),
            QStringLiteral("Napravi fakturu"), QStringLiteral("Odustani"));
        if (!self || !yes)
            co_return;
    }
    // Marks the page busy only once the user has agreed, so a cancelled question leaves nothing to
    // undo.
    m_state->set(&InvoiceEditorFields::saving, true);
    QString failureText;
    try {
        const qint64 invoiceId = co_await m_backend.convertProforma(m_backend.now(), *proformaId);
        if (!self)
            co_return;
        replaceBy(invoiceId);
        co_return;
    } catch (const std::exception &error) {
        // A standard exception can supply its own user text, with this sentence as the fallback;
        // anything else thrown gets the sentence directly.
        failureText =
            userFacingText(error, QStringLiteral("Faktura iz predračuna nije napravljena. Pokušajte ponovo."));
    } catch (...) {
        failureText = QStringLiteral("Faktura iz predračuna nije napravljena. Pokušajte ponovo.");
    }
    if (!self)
        co_return;
    forms::showActionFeedback(this, failureText, forms::FeedbackKind::Error);
    // Cleared so that the user can try again from the same page.
    m_state->set(&InvoiceEditorFields::saving, false);
}

} // namespace korvik::invoices
