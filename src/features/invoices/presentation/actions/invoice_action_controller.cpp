/*
 * Carries one document action from a screen's request to its outcome: run wraps dispatch, which
 * passes the document through the guards to one handler, and whatever is thrown on the way lands
 * in handleFailure. The freshly read row replaces m_details before a handler starts, so guards and
 * handlers judge the same data. Refusals take two forms: a warning notice with a plain return,
 * which leaves onError uncalled, and a thrown StateError, which becomes the error notice and
 * reaches onError. The functions at the end give the handlers the clock and the screen's
 * callbacks.
 */
#include "features/invoices/presentation/actions/invoice_action_controller.h"

#include "app/design/design_unavailable_page.h"
#include "app/navigation/route.h"
#include "app/providers/provider_scope.h"
#include "app/services/providers.h"
#include "core/errors/user_text.h"
#include "core/forms/ui/action_feedback.h"
#include "core/platform/clock.h"
#include "features/invoices/application/invoice_storno_service.h"
#include "features/invoices/application/invoices_providers.h"
#include "features/invoices/application/sef_storno_refresh.h"
#include "features/invoices/data/invoice_repository.h"
#include "features/invoices/domain/sef_document_rules.h"
#include "features/invoices/domain/sef_read_failure.h"
#include "features/invoices/domain/sef_refresh_proof.h"
#include "features/invoices/domain/sef_storno_exception.h"
#include "features/invoices/domain/stored_codes.h"
#include "features/invoices/presentation/actions/invoice_action_handlers.h"

#include <QCoro/QCoroFuture>

namespace korvik::invoices {

using app::providers::ProviderContainer;
using app::providers::ProviderScope;
using forms::FeedbackKind;

namespace {

// Names the actions that may run beside unsaved edits. The default branch refuses the rest, so a
// newly added action stays blocked until it is listed here; preview passes, for instance, while
// print does not.
bool runsWithUnsavedChanges(InvoiceAction action)
{
    switch (action) {
    case InvoiceAction::preview:
    case InvoiceAction::pay:
    case InvoiceAction::payments:
    case InvoiceAction::addPayment:
    case InvoiceAction::addPaymentDate:
    case InvoiceAction::editPaymentDate:
    case InvoiceAction::cancel:
    case InvoiceAction::restore:
        return true;
    default:
        return false;
    }
}

// The general text of a failure the table does not name.
QString generalFailureText(InvoiceAction action)
{
    return QStringLiteral("Akcija „") + invoiceActionDefaultLabel(action) +
           QStringLiteral("“ nije uspela. Proverite dokument i pokušajte ponovo.");
}

} // namespace

QString invoiceActionFailureText(InvoiceAction action, std::exception_ptr failure)
{
    // Rethrowing is the way to reach the type inside an exception_ptr; the pointer must not be
    // null. The specific types stand before std::exception because the first matching handler
    // wins, and a base type placed earlier would swallow their own texts.
    try {
        std::rethrow_exception(failure);
    } catch (const LocalStornoRecoveryException &) {
        return QStringLiteral("SEF storno je potvrđen, ali lokalno stanje nije usklađeno. Koristite „Uskladi "
                              "lokalno stanje“. Novi SEF storno zahtev neće biti poslat.");
    } catch (const SefStornoException &error) {
        return error.userMessage();
    } catch (const SefReadException &error) {
        QString text = error.failure().text();
        // A read that fails during recovery leaves the earlier attempt undecided, so its text also
        // says that repeating stays blocked.
        if (action == InvoiceAction::recoverSef)
            text += QStringLiteral(" Ishod prethodnog pokušaja nije potvrđen; ponavljanje ostaje blokirano.");
        return text;
    } catch (const std::exception &error) {
        // State errors carry their user text; technical texts give the general one.
        return userFacingText(error, generalFailureText(action));
    } catch (...) {
        // Something not derived from std::exception carries no message to pass on, so the general
        // text stands alone.
        return generalFailureText(action);
    }
}

// Nothing is read or checked here. The given details serve for their id, and for handleFailure
// when the first read fails, until dispatch replaces them. The clock is set at once so that
// m_clock is never null.
InvoiceActionController::InvoiceActionController(QWidget *screen, InvoiceDetails details,
                                                 InvoiceActionCallbacks callbacks, bool hasUnsavedChanges,
                                                 QObject *parent)
    : QObject(parent), m_screen(screen), m_details(std::move(details)), m_callbacks(std::move(callbacks)),
      m_hasUnsavedChanges(hasUnsavedChanges), m_clock(std::make_shared<platform::SystemClock>())
{
}

InvoiceActionController::~InvoiceActionController() = default;

void InvoiceActionController::setClock(std::shared_ptr<const platform::Clock> clock)
{
    // A null clock is ignored, which keeps the pointer that Handlers::now dereferences valid.
    if (clock)
        m_clock = std::move(clock);
}

bool InvoiceActionController::isScreenShown() const
{
    if (!m_screen)
        return false;
    // A screen outside a route counts as shown for as long as it lives. Inside one, a route that
    // is no longer active hides it even if the widget still exists.
    if (auto *route = app::navigation::Route::of(m_screen.data()))
        return route->isActive();
    return true;
}

// Looks the scope up from the widget on each call and caches nothing, so m_screen must be alive:
// after a wait, ask isScreenShown first.
ProviderContainer &InvoiceActionController::container() const
{
    return ProviderScope::require(m_screen.data());
}

QCoro::Task<> InvoiceActionController::changed()
{
    // Ending quietly here lets a handler finish with changed without asking about the screen or
    // the callback itself. An exception from the reload passes through to the caller.
    if (!isScreenShown() || !m_callbacks.onChanged)
        co_return;
    co_await m_callbacks.onChanged();
}

QCoro::Task<> InvoiceActionController::runAction(QWidget *screen, InvoiceDetails details, InvoiceAction action,
                                                 InvoiceActionCallbacks callbacks, bool hasUnsavedChanges)
{
    // The unique_ptr is the only owner, so the controller gets no parent. The run below has to be
    // awaited: handing its task back unawaited would destroy the controller while the coroutine
    // still uses it.
    auto controller =
        std::make_unique<InvoiceActionController>(screen, std::move(details), std::move(callbacks), hasUnsavedChanges);
    co_await controller->run(action);
}

QCoro::Task<> InvoiceActionController::runAction(QWidget *screen, database::Invoice invoice, InvoiceAction action,
                                                 InvoiceActionCallbacks callbacks, bool hasUnsavedChanges)
{
    // Only the row is filled in; its id is enough for dispatch to read the rest.
    InvoiceDetails details;
    details.invoice = std::move(invoice);
    co_await runAction(screen, std::move(details), action, std::move(callbacks), hasUnsavedChanges);
}

QCoro::Task<> InvoiceActionController::run(InvoiceAction action)
{
    // co_await is not allowed inside a catch block, so the exception is carried out of it and
    // handled afterwards.
    std::exception_ptr failure;
    try {
        co_await dispatch(action);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        co_await handleFailure(action, failure);
}

QCoro::Task<> InvoiceActionController::dispatch(InvoiceAction action)
{
    if (!isScreenShown())
        co_return;
    const qint64 invoiceId = m_details.invoice.id;
    const std::shared_ptr<InvoiceRepository> repository = container().read(app::invoiceRepositoryProvider);
    const std::optional<InvoiceDetails> fresh = co_await repository->getDetails(invoiceId);
    // The read was a wait. Asking about the screen before looking at the result lets a vanished
    // screen end quietly, even when the document is gone too.
    if (!isScreenShown())
        co_return;
    if (!fresh)
        throw StateError(QStringLiteral("Dokument više nije dostupan."));
    // The reference taken below points into m_details, so replacing m_details later would also
    // change what the guards and the deleteDocument branches see.
    m_details = *fresh;
    m_detailsRead = true;
    const database::Invoice &invoice = m_details.invoice;

    // These checks precede the availability rule so that the user gets the exact reason. Either
    // SEF id or the status "sent" means the invoice has arrived. Without those, an unsettled
    // status blocks a second send, which could duplicate the first. A row with status "pending"
    // and no id gets the second warning; with a sefInvoiceId it gets the first.
    if (action == InvoiceAction::sendToSef) {
        if (invoice.sefInvoiceId || invoice.sefSalesInvoiceId || isOneOf(invoice.sefStatus, {u"sent"})) {
            // A refused send is no success: a warning, as the send handler shows it too.
            forms::showActionFeedback(m_screen, QStringLiteral("Ova faktura je već poslata na SEF."),
                                      FeedbackKind::Warning);
            co_return;
        }
        if (isOneOf(invoice.sefStatus, {u"pending", u"unknown", u"sefRejected"})) {
            forms::showActionFeedback(m_screen,
                                      QStringLiteral("Nije moguće potvrditi da li je SEF primio fakturu. Nemojte je "
                                                     "ponovo slati dok se status ne proveri."),
                                      FeedbackKind::Warning);
            co_return;
        }
    }

    // The proof sits in the workspace container under the invoice id, not in this controller,
    // because a refresh and the cancel that relies on it are separate actions. It is judged
    // against the row just read.
    const std::shared_ptr<SefStornoRefresh> proof = container().read(sefStornoRefreshProvider(invoiceId));
    const bool refreshed = wasSefStatusExplicitlyRefreshed(invoice, proof->proof());

    // Storno of a document with SEF exposure needs a valid sales id first, then a proven refresh.
    // A missing id becomes 0 and fails like a zero or negative one, since 0 < 1; an id of 5 goes
    // on to the refresh check.
    if (action == InvoiceAction::cancel && hasSefExposure(invoice)) {
        if (invoice.sefSalesInvoiceId.value_or(0) < 1)
            throw StateError(QStringLiteral("Dokument nema validan SEF identitet. Storno nije dostupan."));
        if (!refreshed)
            throw StateError(QStringLiteral("Prvo uspešno osvežite SEF status dokumenta, pa ponovo otvorite akcije."));
    }

    // The company's storno switch was consulted by the screen that offered the action.
    if (!availableInvoiceActions(invoice, true, refreshed).contains(action))
        throw StateError(QStringLiteral("Akcija više nije dostupna za trenutni status dokumenta."));

    // Standing after the availability check, this asks the user to save only for an action that
    // could then really run.
    if (m_hasUnsavedChanges && !runsWithUnsavedChanges(action)) {
        forms::showActionFeedback(m_screen, QStringLiteral("Prvo sačuvajte izmene fakture."), FeedbackKind::Warning);
        co_return;
    }

    // An imported document is SEF's: its preview and print show SEF's own PDF.
    if (isSefImport(invoice) && (action == InvoiceAction::preview || action == InvoiceAction::print)) {
        // Taken out before the switch, whose preview and print cases lead to the ordinary preview
        // and export handlers.
        co_await Handlers::importedSefPdf(*this, action);
        co_return;
    }

    // There is no default branch, so a compiler that warns about switches can point out an action
    // added without a case.
    switch (action) {
    case InvoiceAction::view:
    case InvoiceAction::edit:
    case InvoiceAction::complete:
    case InvoiceAction::convert:
        // The screens open the editor for these themselves.
        co_return;
    case InvoiceAction::addPaymentDate:
    case InvoiceAction::editPaymentDate:
        // The availability rule never lists them, so the check above has refused them.
        co_return;
    case InvoiceAction::preview:
        co_await Handlers::preview(*this);
        co_return;
    case InvoiceAction::repeat:
        co_await Handlers::repeat(*this);
        co_return;
    case InvoiceAction::download:
        co_await Handlers::pdfOutput(*this, PdfExportAction::download);
        co_return;
    case InvoiceAction::print:
        co_await Handlers::pdfOutput(*this, PdfExportAction::print);
        co_return;
    case InvoiceAction::share:
        co_await Handlers::pdfOutput(*this, PdfExportAction::share);
        co_return;
    case InvoiceAction::email:
        co_await Handlers::email(*this);
        co_return;
    case InvoiceAction::sendToSef:
        co_await Handlers::sendToSef(*this);
        co_return;
    case InvoiceAction::refreshSefStatus:
        co_await Handlers::refreshSefStatus(*this);
        co_return;
    case InvoiceAction::recoverSef:
        co_await Handlers::recoverSef(*this);
        co_return;
    case InvoiceAction::downloadSefPdf:
        co_await Handlers::downloadSefDocument(*this, true);
        co_return;
    case InvoiceAction::downloadSefXml:
        co_await Handlers::downloadSefDocument(*this, false);
        co_return;
    case InvoiceAction::reconcileSefStorno:
        co_await Handlers::sefStorno(*this, true);
        co_return;
    case InvoiceAction::addPayment:
        // Both payment actions open the same page; only the flag handed to it differs.
        co_await Handlers::payments(*this, true);
        co_return;
    case InvoiceAction::payments:
        co_await Handlers::payments(*this, false);
        co_return;
    case InvoiceAction::pay:
        co_await Handlers::pay(*this);
        co_return;
    case InvoiceAction::cancel:
        co_await Handlers::cancel(*this);
        co_return;
    case InvoiceAction::restore:
        co_await Handlers::restore(*this);
        co_return;
    case InvoiceAction::deleteDocument:
        // The order decides: a draft goes to deleteDraft whatever its kind, so a draft advance
        // never reaches deleteAdvance.
        if (invoice.status == QLatin1String("draft"))
            co_await Handlers::deleteDraft(*this);
        else if (invoice.documentKind == QLatin1String("advance"))
            co_await Handlers::deleteAdvance(*this);
        else
            co_await Handlers::deleteIssued(*this);
        co_return;
    case InvoiceAction::cancelProforma:
        co_await Handlers::cancelProforma(*this);
        co_return;
    case InvoiceAction::number:
        co_await Handlers::historicalNumber(*this);
        co_return;
    }
}

QCoro::Task<> InvoiceActionController::handleFailure(InvoiceAction action, std::exception_ptr failure)
{
    // A failed cancel or refresh leaves the SEF state in doubt, so the proof is cleared and the
    // invoices are invalidated. The condition asks only whether the widget lives, not whether its
    // route is active: the shared state is reset even after the screen was popped.
    if ((action == InvoiceAction::cancel || action == InvoiceAction::refreshSefStatus) &&
        hasSefExposure(m_details.invoice) && m_screen) {
        try {
            ProviderContainer &workspace = container();
            workspace.read(sefStornoRefreshProvider(m_details.invoice.id))->clear();
            workspace.invalidate(app::invoicesProvider);
        } catch (...) {
            // The workspace is closing: there is nothing left to keep consistent.
        }
        try {
            co_await changed();
        } catch (...) {
            // A failing reload does not replace the failure's own message.
        }
    }
    // The reload above may have outlasted the screen. In that case neither the notice nor onError
    // follows.
    if (!isScreenShown())
        co_return;
    forms::showActionFeedback(m_screen, invoiceActionFailureText(action, failure), FeedbackKind::Error);
    if (m_callbacks.onError)
        m_callbacks.onError(failure);
}

DateTime InvoiceActionController::Handlers::now(const InvoiceActionController &c)
{
    return c.m_clock->now();
}

void InvoiceActionController::Handlers::deleted(InvoiceActionController &c)
{
    if (c.m_callbacks.onDeleted)
        c.m_callbacks.onDeleted();
}

// Returns a copy of the builder, not a page: the widget is made only when the caller invokes it.
std::function<QWidget *()> InvoiceActionController::Handlers::agencySettingsPage(const InvoiceActionController &c)
{
    if (c.m_callbacks.agencySettingsPage)
        return c.m_callbacks.agencySettingsPage;
    // STAND-IN: a screen the composition root gave no builder.
    return [] { return new design::DesignUnavailablePage(QStringLiteral("Podešavanja agencije")); };
}

QCoro::Task<> InvoiceActionController::Handlers::openInvoice(InvoiceActionController &c, qint64 invoiceId)
{
    // Without the callback the task completes at once, so a repeat then ends with its notice
    // alone.
    if (c.m_callbacks.onOpenInvoice)
        co_await c.m_callbacks.onOpenInvoice(invoiceId);
}

} // namespace korvik::invoices
