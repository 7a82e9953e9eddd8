#pragma once

// InvoiceActionController runs one InvoiceAction for one document on behalf of a screen.
//
//   InvoiceActionCallbacks callbacks;
//   callbacks.onOpenInvoice = [this](qint64 id) -> QCoro::Task<> { co_await openEditor(id); };
//   co_await InvoiceActionController::runAction(this, item.invoice, action, std::move(callbacks));
//
// The screen is any widget inside a ProviderScope of the workspace and under a page stack
// (Navigator): services are read from the scope's container at the moment of use, dialogs and
// pages go on the page stack, notices on its overlay. The controller holds the screen through a
// QPointer; after every wait it goes on only while the screen is still shown (alive and, when it
// sits in a route, that route still on its stack).
//
// `run` first reads the document again, applies the SEF send and storno guards, checks with
// availableInvoiceActions that the action is still available and refuses most actions while the
// editor holds unsaved changes; then it runs the action's handler. The screen learns the outcome
// only through the callbacks; every failure is shown as one error notice, then handed to onError.

#include "features/invoices/domain/invoice_actions.h"
#include "features/invoices/domain/invoice_details.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>

namespace korvik::platform {
class Clock;
}

namespace korvik::app::providers {
class ProviderContainer;
}

namespace korvik::invoices {

struct InvoiceActionCallbacks
{
    // Awaited after a change so that the screen can reload. Empty: nothing to reload.
    std::function<QCoro::Task<>()> onChanged;
    // Called (not awaited) after the document was deleted.
    std::function<void()> onDeleted;
    // Awaited with the id of the document to open: the new one after a repeat.
    std::function<QCoro::Task<>(qint64 invoiceId)> onOpenInvoice;
    // Called after the failure's notice was shown.
    std::function<void(std::exception_ptr failure)> onError;
    // Builds the agency settings page (the composition root's AgencyPage) that "Podešavanja
    // agencije" of a SEF send that is not ready pushes. Empty: a page saying it is not
    // available yet.
    std::function<QWidget *()> agencySettingsPage;
};

// The one error text of a failure of `action`: the local reconciliation text for
// LocalStornoRecoveryException, SefStornoException's user message, a SefReadFailure's text
// (for recoverSef with the blocked-retry sentence), a state error's message; anything else the
// user-text boundary with the general "Akcija „<label>“ nije uspela. ..." as its fallback.
QString invoiceActionFailureText(InvoiceAction action, std::exception_ptr failure);

class InvoiceActionController : public QObject
{
    Q_OBJECT

public:
    // `details` may hold only the invoice row (a list card has no more); run reads them again.
    InvoiceActionController(QWidget *screen, InvoiceDetails details, InvoiceActionCallbacks callbacks,
                            bool hasUnsavedChanges = false, QObject *parent = nullptr);
    ~InvoiceActionController() override;

    // Runs the action. Never lets a failure escape; completes when the action has ended
    // (its dialogs closed, its pages popped, its callbacks awaited).
    QCoro::Task<> run(InvoiceAction action);

    // Makes a controller for this one action, runs it and lets it go: the controller lives in
    // the coroutine.
    static QCoro::Task<> runAction(QWidget *screen, InvoiceDetails details, InvoiceAction action,
                                   InvoiceActionCallbacks callbacks, bool hasUnsavedChanges = false);
    static QCoro::Task<> runAction(QWidget *screen, database::Invoice invoice, InvoiceAction action,
                                   InvoiceActionCallbacks callbacks, bool hasUnsavedChanges = false);

    // The document as last read (the given one until run has read it again).
    const InvoiceDetails &details() const { return m_details; }
    // The screen is alive and, when it sits in a route, that route is still on its stack.
    bool isScreenShown() const;
    // The clock for "now" and "today" (tests); the system clock by default.
    void setClock(std::shared_ptr<const platform::Clock> clock);

private:
    class Handlers;
    friend class Handlers;

    QCoro::Task<> dispatch(InvoiceAction action);
    QCoro::Task<> handleFailure(InvoiceAction action, std::exception_ptr failure);
    app::providers::ProviderContainer &container() const;
    QCoro::Task<> changed();

    QPointer<QWidget> m_screen;
    InvoiceDetails m_details;
    InvoiceActionCallbacks m_callbacks;
    bool m_hasUnsavedChanges = false;
    bool m_detailsRead = false;
    std::shared_ptr<const platform::Clock> m_clock;
};

} // namespace korvik::invoices
