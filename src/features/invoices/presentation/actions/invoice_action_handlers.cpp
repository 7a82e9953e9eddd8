/*
 * Implements the handlers that show, export, repeat and settle a document, with the two small
 * dialog cards they put up. A handler takes its services from the workspace, awaits a service,
 * page or dialog, and asks whether the screen is still shown before it gives a notice or opens
 * another document. The dialogs answer with a QVariant whose validity separates confirmation from
 * dismissal, while the payment date travels in a state shared with the card. What a handler does
 * not catch goes up to run, which shows it as the error notice.
 */
#include "features/invoices/presentation/actions/invoice_action_handlers.h"

#include "app/navigation/navigator.h"
#include "app/providers/provider_container.h"
#include "app/services/providers.h"
#include "core/errors/user_text.h"
#include "core/formatters/date_formatter.h"
#include "core/forms/date_picker/korvik_date_picker.h"
#include "core/forms/ui/action_feedback.h"
#include "core/forms/ui/confirmation_dialog.h"
#include "features/invoices/application/invoice_document_data.h"
#include "features/invoices/application/invoice_service.h"
#include "features/invoices/application/pdf_actions.h"
#include "features/invoices/application/pdf_export_service.h"
#include "features/invoices/data/invoice_repository.h"
#include "features/invoices/domain/invoice_numbering.h"
#include "features/invoices/presentation/actions/action_dialog.h"
#include "features/invoices/presentation/actions/invoice_email_dialog.h"
#include "features/invoices/presentation/actions/invoice_payments_page.h"
#include "features/invoices/presentation/actions/invoice_preview_page.h"

#include "app/hooks/task_runner.h"

#include <QCoro/QCoroFuture>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvik::invoices {

using app::navigation::Navigator;
using app::navigation::RouteSpec;
using forms::FeedbackKind;

namespace {

// Shared by the card and the pay handler, which reads the date after the dialog has closed; the
// shared_ptr keeps it alive past the card.
struct PaidMarkState
{
    // Empty is a valid answer: paid, with no date given.
    std::optional<QDate> date;
};

// The buttons change the state and then call refresh, which redraws the date row and the clear
// button from it. `today` comes from the caller so that the picker follows the controller's clock.
QWidget *buildPaidMarkDialog(std::shared_ptr<PaidMarkState> state, bool historical, QDate today)
{
    QFrame *card = forms::makeDialogCard(QStringLiteral("Označi plaćenom"), QStringLiteral("paidMarkDialog"));
    // The cast is unchecked: makeDialogCard must return a card whose layout is a QVBoxLayout.
    auto *column = static_cast<QVBoxLayout *>(card->layout());
    auto *text = new QLabel(
        historical ? QStringLiteral("Faktura će biti označena kao plaćena. Podatke možete naknadno dopuniti.")
                   : QStringLiteral("Faktura će biti označena kao plaćena i zaključana za izmene."));
    text->setObjectName(QStringLiteral("paidMarkText"));
    text->setWordWrap(true);
    column->addWidget(text);
    QPushButton *row = makeDateRow(QStringLiteral("paidMarkDateRow"));
    column->addWidget(row);
    QPushButton *clear = makeTextButton(QStringLiteral("Ukloni datum"), QStringLiteral("paidMarkClearDate"));
    column->addWidget(clear, 0, Qt::AlignLeft);

    // Tells the picker coroutine whether the card is still there; a plain pointer would dangle
    // once the dialog closes.
    QPointer<QFrame> guard(card);
    // Holds plain pointers to the row and the button, so it may be called only while the card that
    // owns them lives.
    auto refresh = [state, row, clear]() {
        setDateRowText(row, QStringLiteral("Datum uplate (opciono)"),
                       state->date ? formatters::formatDate(*state->date) : QStringLiteral("Nije unet"));
        clear->setVisible(state->date.has_value());
    };
    refresh();
    QObject::connect(clear, &QPushButton::clicked, card, [state, refresh] {
        state->date.reset();
        refresh();
    });
    QObject::connect(row, &QPushButton::clicked, card, [guard, state, refresh, today] {
        // The lambda captures nothing and takes everything as parameters, which are copied into
        // the coroutine's frame. Captures would live in the lambda object, which is gone when the
        // click handler returns, while the picker is still open.
        auto pick = [](QPointer<QFrame> dialog, std::shared_ptr<PaidMarkState> dialogState,
                       std::function<void()> redraw, QDate day) -> QCoro::Task<> {
            forms::DatePickerRequest request;
            request.firstDate = QDate(1900, 1, 1);
            // The picker opens on the date chosen earlier, or on today when there is none.
            // selectedDate stays empty in that second case, so today is not passed as a choice
            // already made.
            request.initialDate = dialogState->date.value_or(day);
            request.lastDate = QDate(2100, 1, 1);
            request.selectedDate = dialogState->date;
            const std::optional<QDate> picked = co_await forms::showKorvikDatePicker(dialog, request, day);
            // A closed dialog leaves no widgets to redraw, and a dismissed picker keeps the
            // earlier date.
            if (!dialog || !picked)
                co_return;
            dialogState->date = picked;
            redraw();
        };
        // A click handler cannot await, so the coroutine is started as a task of its own.
        app::startTask(pick(guard, state, refresh, today));
    });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton *cancel = makeTextButton(QStringLiteral("Odustani"), QStringLiteral("paidMarkDialog-cancel"));
    QPushButton *confirm = makeFilledButton(QStringLiteral("Potvrdi"), QStringLiteral("paidMarkDialog-confirm"));
    // Closing with the default, invalid QVariant makes the cancel button read like a dismissal.
    // The `true` of the confirm button matters only for being valid.
    QObject::connect(cancel, &QPushButton::clicked, card, [card] { closeActionDialog(card); });
    QObject::connect(confirm, &QPushButton::clicked, card, [card] { closeActionDialog(card, true); });
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    column->addLayout(buttons);
    return card;
}

// Needs no shared state, because the field's text is the result. An empty text still makes a valid
// QVariant, so saving an empty field is not taken for a cancel and reaches the service.
QWidget *buildNumberDialog(const QString &current)
{
    QFrame *card =
        forms::makeDialogCard(QStringLiteral("Izmeni broj stare fakture"), QStringLiteral("historicalNumberDialog"));
    auto *column = static_cast<QVBoxLayout *>(card->layout());
    auto *label = new QLabel(QStringLiteral("Broj fakture"));
    column->addWidget(label);
    auto *field = new QLineEdit(current);
    field->setObjectName(QStringLiteral("historicalNumberField"));
    label->setBuddy(field);
    column->addWidget(field);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton *cancel = makeTextButton(QStringLiteral("Odustani"), QStringLiteral("historicalNumberDialog-cancel"));
    QPushButton *save = makeFilledButton(QStringLiteral("Sačuvaj"), QStringLiteral("historicalNumberDialog-save"));
    QObject::connect(cancel, &QPushButton::clicked, card, [card] { closeActionDialog(card); });
    QObject::connect(save, &QPushButton::clicked, card, [card, field] { closeActionDialog(card, field->text()); });
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    column->addLayout(buttons);
    // The card is not on the page stack yet, so the focus is queued until the event loop runs
    // again. With the field as context, the call is dropped if the field is destroyed first.
    QMetaObject::invokeMethod(
        field, [field] { field->setFocus(Qt::OtherFocusReason); }, Qt::QueuedConnection);
    return card;
}

// A plain coroutine (its arguments live in its frame): the dialog may go while it waits.
QCoro::Task<InvoiceEmailMessage> loadEmailMessage(std::shared_ptr<InvoiceRepository> repository,
                                                  std::shared_ptr<PdfExportService> pdfExport, qint64 invoiceId)
{
    // Read anew on each load instead of using the controller's copy, and checked before the PDF is
    // built, so no PDF is made for a missing document.
    const std::optional<InvoiceDetails> details = co_await repository->getDetails(invoiceId);
    if (!details)
        throw StateError(TechnicalText(QStringLiteral("Invoice unavailable")));
    const GeneratedPdfDocument pdf = co_await pdfExport->buildInvoice(invoiceId);
    co_return InvoiceEmailMessage::fromInvoice(*details, pdf);
}

} // namespace

QCoro::Task<> InvoiceActionController::Handlers::preview(InvoiceActionController &c)
{
    // Uses the details dispatch has just read. Nothing is changed, so no reload follows.
    co_await openInvoicePreview(screen(c), InvoiceDocumentData::fromDetails(details(c)));
}

QCoro::Task<> InvoiceActionController::Handlers::repeat(InvoiceActionController &c)
{
    const auto service = container(c).read(app::invoiceServiceProvider);
    const qint64 newId = co_await service->repeatInvoice(id(c), now(c));
    // The new invoice exists by now; a vanished screen only loses the notice and the opening.
    if (!shown(c))
        co_return;
    forms::showActionFeedback(screen(c), QStringLiteral("Faktura je uspešno ponovljena."));
    co_await openInvoice(c, newId);
}

// Both texts are chosen up front so that each kind of output names its own success and failure.
// Export failures end here: they do not reach run, and onError is not called for them.
QCoro::Task<> InvoiceActionController::Handlers::pdfOutput(InvoiceActionController &c, PdfExportAction action)
{
    QString success;
    QString failure;
    switch (action) {
    case PdfExportAction::download:
        success = QStringLiteral("PDF fakture je sačuvan.");
        failure = QStringLiteral("Preuzimanje PDF-a fakture nije uspelo. Pokušajte ponovo.");
        break;
    case PdfExportAction::print:
        success = QStringLiteral("Dokument je prosleđen dijalogu za štampu.");
        failure = QStringLiteral("Štampanje fakture nije uspelo. Pokušajte ponovo.");
        break;
    case PdfExportAction::share:
        success = QStringLiteral("Dokument je prosleđen dijalogu za deljenje.");
        failure = QStringLiteral("Slanje PDF-a fakture nije uspelo. Pokušajte ponovo.");
        break;
    }
    // A flag carries the outcome past the catch block, so one check of the screen serves both
    // notices.
    bool ok = true;
    try {
        const auto service = container(c).read(app::pdfExportServiceProvider);
        co_await service->exportInvoice(id(c), action);
    } catch (...) {
        // Any failure, a closed save dialog included, has this one text.
        ok = false;
    }
    if (!shown(c))
        co_return;
    forms::showActionFeedback(screen(c), ok ? success : failure, ok ? FeedbackKind::Success : FeedbackKind::Error);
}

QCoro::Task<> InvoiceActionController::Handlers::email(InvoiceActionController &c)
{
    app::providers::ProviderContainer &workspace = container(c);
    const std::shared_ptr<InvoiceRepository> repository = workspace.read(app::invoiceRepositoryProvider);
    const std::shared_ptr<PdfExportService> pdfExport = workspace.read(app::pdfExportServiceProvider);
    const qint64 invoiceId = id(c);
    // Captures the services and the id by value, not the controller. loadEmailMessage takes them
    // by value too, so a running load depends on neither this lambda nor the dialog.
    InvoiceEmailMessageLoader load = [repository, pdfExport, invoiceId]() {
        return loadEmailMessage(repository, pdfExport, invoiceId);
    };
    const std::optional<QString> text =
        co_await showInvoiceEmailDialog(screen(c), std::move(load), workspace.read(app::invoiceEmailGatewayProvider),
                                        workspace.read(app::pdfOutputGatewayProvider));
    if (!text || !shown(c))
        co_return;
    // The dialog returns nothing but a text, so the kind of notice is read from its opening words.
    // Rewording that message in the dialog means changing this prefix as well, or a failure would
    // appear as information.
    forms::showActionFeedback(screen(c), *text,
                              text->startsWith(QStringLiteral("PDF fakture nije")) ? FeedbackKind::Error
                                                                                   : FeedbackKind::Information);
}

QCoro::Task<> InvoiceActionController::Handlers::payments(InvoiceActionController &c, bool openAddDialog)
{
    QPointer<Navigator> navigator = Navigator::of(screen(c));
    if (!navigator)
        co_return;
    const qint64 invoiceId = id(c);
    auto build = [invoiceId, openAddDialog]() { return new InvoicePaymentsPage(invoiceId, openAddDialog); };
    co_await navigator->push(RouteSpec::page(std::move(build), QStringLiteral("invoicePayments")));
    // The page's result is not used, so the screen reloads after each visit, even one that changed
    // nothing.
    co_await changed(c);
}

QCoro::Task<> InvoiceActionController::Handlers::pay(InvoiceActionController &c)
{
    const bool historical = details(c).invoice.isHistorical;
    auto state = std::make_shared<PaidMarkState>();
    // The local calendar day of the clock's instant: 23:30 UTC at an offset of +2 hours is already
    // the next day.
    const QDate today = now(c).toLocal().date();
    auto build = [state, historical, today]() { return buildPaidMarkDialog(state, historical, today); };
    const QVariant answer = co_await pushActionDialog(screen(c), QStringLiteral("paidMarkDialog"), std::move(build));
    // Only the validity of the answer is asked; a confirmation without a date goes on.
    if (!answer.isValid() || !shown(c))
        co_return;
    // A missing date is passed on as missing, not replaced by today; a chosen day becomes its
    // start.
    std::optional<DateTime> paidOn;
    if (state->date)
        paidOn = DateTime::startOfDay(*state->date);
    const auto service = container(c).read(app::invoiceServiceProvider);
    co_await service->recordFullPayment(id(c), paidOn);
    if (!shown(c))
        co_return;
    forms::showActionFeedback(screen(c), historical ? QStringLiteral("Faktura je označena kao plaćena.")
                                                    : QStringLiteral("Uplata je evidentirana; faktura je zaključana."));
    co_await changed(c);
}

QCoro::Task<> InvoiceActionController::Handlers::historicalNumber(InvoiceActionController &c)
{
    const QString current = numberLabel(details(c).invoice);
    auto build = [current]() { return buildNumberDialog(current); };
    const QVariant answer =
        co_await pushActionDialog(screen(c), QStringLiteral("historicalNumberDialog"), std::move(build));
    if (!answer.isValid() || !shown(c))
        co_return;
    const auto service = container(c).read(app::invoiceServiceProvider);
    std::optional<QString> refusal;
    // A refusal by the service is expected here and becomes a notice of its own, without onError.
    // Other exceptions go up to run.
    try {
        co_await service->updateHistoricalInvoiceNumber(id(c), now(c), answer.toString());
    } catch (const StateError &error) {
        // The empty fallback is a probe: an empty result means the error has no text meant for the
        // user. It is then rethrown so that run can give the general message for this action.
        refusal = userFacingText(error, QString());
        if (refusal->isEmpty())
            throw;
    }
    if (!shown(c))
        co_return;
    if (refusal) {
        forms::showActionFeedback(screen(c), *refusal, FeedbackKind::Error);
        co_return;
    }
    forms::showActionFeedback(screen(c), QStringLiteral("Broj stare fakture je izmenjen."));
    co_await changed(c);
}

} // namespace korvik::invoices
