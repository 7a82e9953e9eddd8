/*
 * Runs the dialogs for cancelling, restoring and deleting invoices, advances and proformas, and
 * hands the user's choice to the services. The handlers are coroutines built around the same
 * steps: ask, await the answer, check that the screen is still shown, call a service, then give
 * feedback and signal a change or a deletion. The builders in the unnamed namespace make the
 * larger cards; their storno day and reason travel in a shared StornoState that the handler reads
 * after the card has closed. Cancelling takes either a local path or a SEF path, and the latter
 * begins with a preflight that picks the route. Cards built here close with a value on
 * confirmation and without one on cancel, so handlers test the validity of the answer.
 */
#include "features/invoices/presentation/actions/invoice_action_handlers.h"

#include "app/hooks/task_runner.h"
#include "app/providers/provider_container.h"
#include "app/services/providers.h"
#include "core/errors/user_text.h"
#include "core/formatters/currency_formatter.h"
#include "core/formatters/date_formatter.h"
#include "core/forms/date_picker/korvik_date_picker.h"
#include "core/forms/ui/action_feedback.h"
#include "core/forms/ui/confirmation_dialog.h"
#include "features/invoices/application/invoice_limit_check.h"
#include "features/invoices/application/invoice_service.h"
#include "features/invoices/application/invoice_storno_service.h"
#include "features/invoices/application/local_advance_deletion.h"
#include "features/invoices/domain/invoice_numbering.h"
#include "features/invoices/domain/sef_document_rules.h"
#include "features/invoices/presentation/actions/action_dialog.h"
#include "features/invoices/presentation/editor/invoice_limit_decision_dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korvik::invoices {

using forms::FeedbackKind;

namespace {

// Passed to userFacingText as the fallback for a StateError, and shown as it stands for other
// exceptions, in deleteIssued and deleteAdvance.
const QString deleteFailureText = QStringLiteral("Brisanje nije uspelo. Podaci nisu promenjeni.");

// Prefers the name stored on the invoice itself over the linked client record. A name of blanks
// counts as missing, but a usable one is returned untrimmed. With neither source the result is
// empty, and the caller decides how to show that.
QString clientName(const InvoiceDetails &details)
{
    if (details.invoice.clientName && !details.invoice.clientName->trimmed().isEmpty())
        return *details.invoice.clientName;
    if (details.client)
        return details.client->name;
    return {};
}

// The total is held in minor units, so it goes through the formatter together with the invoice's
// own currency instead of being printed directly.
QString amountOf(const database::Invoice &invoice)
{
    return formatters::formatCurrency(invoice.totalAmountMinor, invoice.currency);
}

// Returns a label without a parent; it gets its owner when the caller puts it into a layout or
// scroll area. Text is selectable so that numbers and amounts can be copied from the dialog.
QLabel *paragraph(const QString &text, const QString &objectName = {})
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (!objectName.isEmpty())
        label->setObjectName(objectName);
    return label;
}

QHBoxLayout *buttonRow()
{
    auto *buttons = new QHBoxLayout;
    // The stretch goes in first, so buttons added afterwards are pushed to the trailing edge.
    buttons->addStretch();
    return buttons;
}

// The storno dialog's state: the chosen day and the typed reason; refresh shows them.
struct StornoState
{
    // The handler seeds this with today's local date before the dialog is built, so confirming
    // without opening the picker cancels as of today.
    QDate date;
    // Written by the SEF dialog's text field as the user types, untrimmed. It stays empty for a
    // local storno and for a reconcile, which have no such field.
    QString reason;
};

// The "Datum storna" row: tapping it opens the picker; a picked day is taken only while the
// dialog still stands.
QPushButton *addStornoDateRow(QFrame *card, QVBoxLayout *column, std::shared_ptr<StornoState> state,
                              std::function<void()> onPicked)
{
    QPushButton *row = makeDateRow(QStringLiteral("stornoDateRow"));
    column->addWidget(row);
    // Captures the row pointer and the shared state, so the same closure fills in the initial text
    // and repaints it after a pick.
    auto show = [row, state] {
        setDateRowText(row, QStringLiteral("Datum storna"), formatters::formatDate(state->date));
    };
    show();
    // The picker is awaited, and the card may be destroyed in the meantime. QPointer turns null in
    // that case, which also protects the row and whatever onPicked touches, since these live
    // inside the card.
    QPointer<QFrame> guard(card);
    QObject::connect(row, &QPushButton::clicked, card, [guard, state, show, onPicked] {
        // The coroutine lambda captures nothing and takes its data as parameters. Parameters are
        // copied into the coroutine frame, whereas captures would stay in the lambda object, which
        // is gone once the click handler returns at the first suspension.
        auto pick = [](QPointer<QFrame> dialog, std::shared_ptr<StornoState> dialogState,
                       std::function<void()> showDate, std::function<void()> afterPick) -> QCoro::Task<> {
            forms::DatePickerRequest request;
            // Selectable days run from 1 January 2000 to 1 January 2100; the picker opens on the
            // day currently held in the state, so a second visit starts from the previous pick.
            request.firstDate = QDate(2000, 1, 1);
            request.initialDate = dialogState->date;
            request.lastDate = QDate(2100, 1, 1);
            request.selectedDate = dialogState->date;
            const std::optional<QDate> picked = co_await forms::showKorvikDatePicker(dialog, request);
            // An empty result means that no day was picked, so the earlier date stays. The dialog
            // test must come before the state is shown, because showDate writes to the row.
            if (!dialog || !picked)
                co_return;
            dialogState->date = *picked;
            // The state is updated before this call, since showDate reads the date from it;
            // afterPick runs last and so sees the new day as well.
            showDate();
            if (afterPick)
                afterPick();
        };
        // The click slot is an ordinary function and cannot await, so the coroutine is handed over
        // to run on its own.
        app::startTask(pick(guard, state, show, onPicked));
    });
    return row;
}

// Builds the card for a storno that involves no SEF request. It changes nothing itself: the picked
// day goes into the state, and the buttons merely close the card with or without a value for
// cancel to interpret.
QWidget *buildLocalStornoDialog(const InvoiceDetails &details, std::shared_ptr<StornoState> state)
{
    const database::Invoice &invoice = details.invoice;
    const bool advance = invoice.documentKind == QLatin1String("advance");
    const bool paid = invoice.status == QLatin1String("paid");
    const QString label = numberLabel(invoice);
    // Advance is tested before paid, here and in the question text below. A paid advance therefore
    // gets the advance title and wording, yet still shows the payment details, because that block
    // depends on paid alone.
    const QString title = advance ? QStringLiteral("Stornirati avansni račun?")
                          : paid  ? QStringLiteral("Storniranje plaćene fakture")
                                  : QStringLiteral("Stornirati fakturu?");
    QFrame *card = forms::makeDialogCard(title, QStringLiteral("stornoDialog"));
    // The cast is unchecked, so it relies on makeDialogCard giving the card a QVBoxLayout. The
    // other two builders depend on the same thing.
    auto *column = static_cast<QVBoxLayout *>(card->layout());
    column->addWidget(paragraph(advance ? QStringLiteral("Avansni račun više neće biti raspoloživ. Evidencija prijema "
                                                         "avansa ostaje sačuvana.")
                                        : QStringLiteral("Stornirana KPO stavka neće ulaziti u aktivan promet i "
                                                         "limite. Evidencija prethodnih uplata ostaje sačuvana."),
                                QStringLiteral("stornoIntro")));
    column->addSpacing(12);
    // The number is part of the last branch only, because + binds tighter than the conditional
    // operator. An unpaid invoice gets the question with its number; for a paid one the number
    // appears in the details block instead.
    column->addWidget(paragraph(
        advance ? QStringLiteral("Storno ne predstavlja povraćaj novca klijentu.")
        : paid  ? QStringLiteral("Faktura je evidentirana kao plaćena. Stornirajte je samo ako je potrebno poništiti "
                                  "ovu fakturu.")
                : QStringLiteral("Da li ste sigurni da želite da stornirate fakturu ") + label +
                     QStringLiteral("?\n\nOva akcija će označiti fakturu i povezanu KPO stavku kao stornirane."),
        QStringLiteral("stornoQuestion")));
    if (paid) {
        column->addSpacing(16);
        QString name = clientName(details);
        if (name.isEmpty())
            name = QStringLiteral("—");
        QStringList lines = {(advance ? QStringLiteral("Broj avansnog računa") : QStringLiteral("Broj fakture")) +
                                 QStringLiteral(": ") + label,
                             QStringLiteral("Klijent: ") + name, QStringLiteral("Iznos: ") + amountOf(invoice)};
        // The payment date is optional even when the status is paid, so the line is left out
        // instead of showing an empty date.
        if (invoice.paidAt)
            lines.append(QStringLiteral("Datum plaćanja: ") + formatters::formatDate(*invoice.paidAt));
        column->addWidget(paragraph(lines.join(QLatin1Char('\n')), QStringLiteral("stornoPaidDetails")));
    }
    column->addSpacing(12);
    // No callback is needed here: confirming does not depend on the date, so repainting the row is
    // enough.
    addStornoDateRow(card, column, state, {});
    QHBoxLayout *buttons = buttonRow();
    QPushButton *cancel = makeTextButton(QStringLiteral("Odustani"), QStringLiteral("stornoCancelButton"));
    QPushButton *confirm = makeFilledButton(QStringLiteral("Potvrdi"), QStringLiteral("stornoConfirmButton"));
    // Closing without a value leaves the awaited QVariant invalid, which the handler takes as a
    // refusal. The confirm button passes true, and it is the presence of a value that counts.
    QObject::connect(cancel, &QPushButton::clicked, card, [card] { closeActionDialog(card); });
    QObject::connect(confirm, &QPushButton::clicked, card, [card] { closeActionDialog(card, true); });
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    column->addLayout(buttons);
    return card;
}

QString routeLabel(InvoiceStornoRoute route)
{
    switch (route) {
    case InvoiceStornoRoute::reconcile:
        return QStringLiteral("Uskladi lokalno stanje");
    case InvoiceStornoRoute::sef:
        return QStringLiteral("Storniraj na SEF-u");
    // Covers the remaining routes. sefStorno handles alreadyCancelled before it builds a dialog,
    // so that route does not reach this label from there.
    default:
        return QStringLiteral("Storniraj fakturu");
    }
}

// Builds the card for a storno that goes through the SEF service. The preflight route shapes it:
// reconcile applies just the local part and asks for no reason, while the other routes add a
// mandatory reason that controls the confirm button.
QWidget *buildSefStornoDialog(const InvoiceStornoCheck &check, std::shared_ptr<StornoState> state)
{
    const database::Invoice &invoice = check.details.invoice;
    const bool reconcile = check.route == InvoiceStornoRoute::reconcile;
    const QString title = reconcile                                ? QStringLiteral("Uskladi lokalno stanje")
                          : check.route == InvoiceStornoRoute::sef ? QStringLiteral("Storniraj na SEF-u?")
                                                                   : QStringLiteral("Storniraj fakturu");
    QFrame *card = forms::makeDialogCard(title, QStringLiteral("stornoDialog"));
    card->setFixedWidth(440);
    auto *column = static_cast<QVBoxLayout *>(card->layout());
    column->addWidget(paragraph(QStringLiteral("Faktura: ") + numberLabel(invoice) + QStringLiteral("\nKupac: ") +
                                    clientName(check.details) + QStringLiteral("\nIznos: ") + amountOf(invoice) +
                                    QStringLiteral("\nSEF status: ") + sefStornoStatusLabel(invoice.sefRemoteStatus),
                                QStringLiteral("stornoDocumentLines")));
    column->addSpacing(16);
    column->addWidget(paragraph(reconcile ? QStringLiteral("Faktura je već stornirana na SEF-u, ali lokalni podaci još "
                                                           "nisu usklađeni. Ne šalje se novi storno zahtev SEF-u. "
                                                           "Primenjuje se samo lokalni storno.")
                                          : QStringLiteral("Prvo se izvršava storno na SEF-u. Tek posle potvrde "
                                                           "storniraće se lokalna faktura i KPO stavka.")));
    column->addSpacing(12);
    QString effect = QStringLiteral("Stornirana KPO stavka neće ulaziti u aktivan promet i limite. Evidencija "
                                    "prethodnih uplata ostaje sačuvana.");
    if (invoice.status == QLatin1String("paid"))
        effect += QStringLiteral(" Faktura je evidentirana kao plaćena.");
    column->addWidget(paragraph(effect));

    // Created ahead of the reason field because refresh captures it. It has no parent until the
    // button row is added to the column at the end.
    QPushButton *confirm = makeFilledButton(routeLabel(check.route), QStringLiteral("stornoConfirmButton"));
    // Keeps the confirm button in step with the state. A reason of three spaces trims to nothing
    // and leaves the button disabled, while "x" enables it; a reconcile is enabled whatever the
    // reason holds.
    auto refresh = [state, confirm, reconcile] {
        confirm->setEnabled(reconcile || !state->reason.trimmed().isEmpty());
    };
    if (!reconcile) {
        column->addSpacing(24);
        column->addWidget(new QLabel(QStringLiteral("Razlog storniranja *")));
        auto *reason = new QPlainTextEdit;
        reason->setObjectName(QStringLiteral("stornoReasonField"));
        // Heights follow the font: room for two lines at least and five at most, plus 12 pixels.
        // With a line spacing of 16 that gives 44 and 92, after which the field scrolls.
        const int line = reason->fontMetrics().lineSpacing();
        reason->setMinimumHeight(2 * line + 12);
        reason->setMaximumHeight(5 * line + 12);
        column->addWidget(reason);
        auto *hint = new QLabel(QStringLiteral("Razlog storniranja je obavezan."));
        hint->setObjectName(QStringLiteral("stornoReasonHint"));
        column->addWidget(hint);
        // The state has to be stored before refresh runs, because refresh reads the reason from
        // the state and not from the editor.
        QObject::connect(reason, &QPlainTextEdit::textChanged, card, [reason, state, refresh] {
            state->reason = reason->toPlainText();
            refresh();
        });
        column->addSpacing(24);
    }
    addStornoDateRow(card, column, state, refresh);
    QHBoxLayout *buttons = buttonRow();
    QPushButton *cancel = makeTextButton(QStringLiteral("Odustani"), QStringLiteral("stornoCancelButton"));
    QObject::connect(cancel, &QPushButton::clicked, card, [card] { closeActionDialog(card); });
    QObject::connect(confirm, &QPushButton::clicked, card, [card, state, reconcile] {
        // Repeats the condition from refresh, so the card cannot close with a value while a
        // required reason is blank, even if the button's enabled state were out of step.
        if (reconcile || !state->reason.trimmed().isEmpty())
            closeActionDialog(card, true);
    });
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    column->addLayout(buttons);
    // Sets the starting state of the button. Without this call it would be enabled before a reason
    // had been typed, since textChanged fires only on an edit.
    refresh();
    return card;
}

// A confirmation with its own object names: objectName + "-cancel" / "-confirm".
QCoro::Task<bool> confirm(QWidget *context, QString title, QString text, QString confirmLabel, QString objectName)
{
    // The strings are taken by value, so they belong to this coroutine's frame and can be moved on
    // without depending on the caller's temporaries.
    co_return co_await forms::showConfirmationDialog(context, std::move(title), std::move(text),
                                                     std::move(confirmLabel), QStringLiteral("Odustani"),
                                                     std::move(objectName));
}

// Turns a deletion plan into a card that either asks for confirmation or explains why deletion is
// blocked. A blocked plan gets a cancel button alone, so the card has no way to answer with a
// value and deleteAdvance stops there.
QWidget *buildAdvanceDeletionDialog(const AdvanceDeletionPlan &plan, const QString &confirmLabel)
{
    const database::Invoice &advance = plan.advance;
    const bool blocked = plan.blocked();
    QFrame *card = forms::makeDialogCard(blocked ? QStringLiteral("Avansni račun nije moguće obrisati")
                                                 : confirmLabel + QLatin1Char('?'),
                                         QStringLiteral("advanceDeletionDialog"));
    auto *column = static_cast<QVBoxLayout *>(card->layout());
    QStringList paragraphs;
    if (advance.status == QLatin1String("paid"))
        paragraphs.append(QStringLiteral("Ovaj avansni račun je označen kao plaćen."));
    // Linked documents take precedence as the explanation. The message about an unconfirmed SEF
    // identity or outcome appears when the plan is blocked and lists no linked documents.
    if (!plan.linkedDocuments.isEmpty())
        paragraphs.append(QStringLiteral("Povezani dokumenti: ") + plan.linkedDocuments.join(QStringLiteral(", ")) +
                          QStringLiteral(". Brisanje je blokirano jer bi uklonilo osnov za njihove avansne obračune. "
                                         "Prvo razrešite veze u povezanim dokumentima."));
    else if (blocked)
        paragraphs.append(
            QStringLiteral("SEF identitet ili ishod zahteva nije potvrđen. Prvo proverite stanje dokumenta."));
    if (!blocked)
        paragraphs.append(QStringLiteral("Biće uklonjena samo lokalna evidencija ovog avansnog računa, njegove uplate "
                                         "i eventualni KPO zapis. Lokalni prikazi će biti ponovo izračunati. Ova "
                                         "radnja nema poništavanja."));
    if (!plan.payments.isEmpty()) {
        QStringList lines = {QStringLiteral("Lokalne uplate:")};
        // Amounts are formatted in the advance's currency. A payment with a date reads "amount ·
        // date"; one without shows the amount alone.
        for (const database::Payment &payment : plan.payments) {
            QString line = formatters::formatCurrency(payment.amountMinor, advance.currency);
            if (payment.paidOn)
                line += QStringLiteral(" · ") + formatters::formatDate(*payment.paidOn);
            lines.append(line);
        }
        paragraphs.append(lines.join(QLatin1Char('\n')));
    }
    // Independent of blocking, so a remote advance gets this note in either case: removal concerns
    // the local copy and sends no request to SEF.
    if (plan.remote())
        paragraphs.append(QStringLiteral("Dokument ostaje na SEF-u. Ne šalje se SEF zahtev za brisanje ili storno. "
                                         "Lokalnu kopiju možete ponovo uvesti kroz postojeći SEF pregled i uvoz."));
    // The text grows with the number of linked documents and payments, so it scrolls while the
    // buttons below stay in view. The label wraps, which is why the horizontal bar can be off.
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(paragraph(paragraphs.join(QStringLiteral("\n\n")), QStringLiteral("advanceDeletionText")));
    column->addWidget(scroll, 1);
    QHBoxLayout *buttons = buttonRow();
    QPushButton *cancel = makeTextButton(QStringLiteral("Otkaži"), QStringLiteral("advanceDeletionDialog-cancel"));
    QObject::connect(cancel, &QPushButton::clicked, card, [card] { closeActionDialog(card); });
    buttons->addWidget(cancel);
    if (!blocked) {
        QPushButton *confirmButton = makeFilledButton(confirmLabel, QStringLiteral("advanceDeletionDialog-confirm"));
        QObject::connect(confirmButton, &QPushButton::clicked, card, [card] { closeActionDialog(card, true); });
        buttons->addWidget(confirmButton);
    }
    column->addLayout(buttons);
    return card;
}

} // namespace

// Entry point for cancelling. Invoices with SEF exposure are passed on to sefStorno, so the local
// service call below is reached just for those without it. Exceptions from the service are not
// caught here and go to the caller.
QCoro::Task<> InvoiceActionController::Handlers::cancel(InvoiceActionController &c)
{
    if (hasSefExposure(details(c).invoice)) {
        co_await sefStorno(c, false);
        co_return;
    }
    // A copy, because the dialog builder and the feedback text use it after suspensions, during
    // which the controller's details could be replaced.
    const InvoiceDetails current = details(c);
    auto state = std::make_shared<StornoState>();
    state->date = now(c).toLocal().date();
    auto build = [current, state]() { return buildLocalStornoDialog(current, state); };
    const QVariant answer = co_await pushActionDialog(screen(c), QStringLiteral("stornoDialog"), std::move(build));
    // The screen may have been closed while the dialog was awaited. The same check follows later
    // awaits, before the screen is used again.
    if (!answer.isValid() || !shown(c))
        co_return;
    const auto service = container(c).read(app::invoiceServiceProvider);
    // The service gets a point in time, so the picked day is turned into its start. The result
    // tells a fresh storno from one already in place; both count as success and lead to a refresh.
    const LocalStornoResult result = co_await service->cancelSentInvoice(id(c), DateTime::startOfDay(state->date));
    if (!shown(c))
        co_return;
    const bool advance = current.invoice.documentKind == QLatin1String("advance");
    const bool already = result == LocalStornoResult::alreadyCancelled;
    forms::showActionFeedback(screen(c), advance ? (already ? QStringLiteral("Avansni račun je već storniran.")
                                                            : QStringLiteral("Avansni račun je storniran."))
                                                 : (already ? QStringLiteral("Faktura je već stornirana.")
                                                            : QStringLiteral("Faktura je stornirana.")));
    co_await changed(c);
}

// Runs preflight, dialog and service call, then refreshes whatever the outcome, and passes a
// failure on at the very end. With reconcileOnly set, it accepts just the route where SEF already
// has the storno and the local data lags behind.
QCoro::Task<> InvoiceActionController::Handlers::sefStorno(InvoiceActionController &c, bool reconcileOnly)
{
    // C++ does not allow co_await inside a catch handler, so the exception is kept here until the
    // awaited refresh is done.
    std::exception_ptr failure;
    try {
        const std::shared_ptr<InvoiceStornoService> service =
            co_await container(c).future(app::invoiceStornoServiceProvider);
        const InvoiceStornoCheck check = co_await service->preflight(id(c));
        if (shown(c)) {
            if (check.route == InvoiceStornoRoute::alreadyCancelled) {
                forms::showActionFeedback(screen(c), QStringLiteral("Faktura je već stornirana."));
            } else {
                // Checked after alreadyCancelled, so a finished storno gives a notice and not an
                // error. The throw lands in the catch below, which means the refresh still takes
                // place before the caller sees it.
                if (reconcileOnly && check.route != InvoiceStornoRoute::reconcile)
                    throw StateError(QStringLiteral("SEF trenutno ne potvrđuje storno. Osvežite SEF status."));
                auto state = std::make_shared<StornoState>();
                state->date = now(c).toLocal().date();
                auto build = [check, state]() { return buildSefStornoDialog(check, state); };
                const QVariant answer =
                    co_await pushActionDialog(screen(c), QStringLiteral("stornoDialog"), std::move(build));
                if (answer.isValid() && shown(c)) {
                    // The reason is passed as typed, and is empty for a reconcile. The last
                    // argument repeats the route found by the preflight, so the service is asked
                    // for what the dialog described.
                    const LocalStornoResult result =
                        co_await service->cancel(id(c), DateTime::startOfDay(state->date), state->reason,
                                                 check.route == InvoiceStornoRoute::reconcile);
                    if (shown(c))
                        forms::showActionFeedback(screen(c),
                                                  result == LocalStornoResult::alreadyCancelled
                                                      ? QStringLiteral("Faktura je već stornirana.")
                                                      : QStringLiteral("Faktura je stornirana. SEF i lokalno stanje "
                                                                       "su usklađeni."));
                }
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // However it ended, the lists and the screen show the state it left behind.
    if (c.m_screen) {
        // Invalidating may throw while the container is being torn down. Swallowing that keeps it
        // from replacing the original failure, which is still to be rethrown.
        try {
            container(c).invalidate(app::invoicesProvider);
        } catch (...) {
            // The workspace is closing.
        }
    }
    // Also reached when the user backed out of the dialog, because the preflight has already
    // consulted the service by then.
    co_await changed(c);
    if (failure)
        std::rethrow_exception(failure);
}

// Brings a cancelled document back in three stages: confirmation, a limit check with the user's
// decision, then the restore, which can itself refuse over limits. The success message and refresh
// come only after the restore went through.
QCoro::Task<> InvoiceActionController::Handlers::restore(InvoiceActionController &c)
{
    // A reference into the controller's details, so it is read before the first suspension only.
    // The flag and label taken from it are values, and the later steps fetch what they need
    // afresh.
    const database::Invoice &invoice = details(c).invoice;
    const bool advance = invoice.documentKind == QLatin1String("advance");
    const QString label = numberLabel(invoice);
    const bool confirmed = co_await confirm(
        screen(c),
        advance ? QStringLiteral("Vratiti avansni račun iz storna?") : QStringLiteral("Vratiti fakturu iz storna?"),
        advance ? QStringLiteral("Avansni račun ") + label +
                      QStringLiteral(" biće ponovo aktivan sa istim brojem. Avans ponovo postaje raspoloživ.")
                : QStringLiteral("Faktura ") + label +
                      QStringLiteral(" biće ponovo aktivna sa istim brojem. Postojeća KPO stavka biće ponovo uključena "
                                     "u obračune. Raspoloživost prethodnih avansa ponovo se proverava."),
        QStringLiteral("Potvrdi"), QStringLiteral("restoreDialog"));
    if (!confirmed)
        co_return;
    const auto service = container(c).read(app::invoiceServiceProvider);
    InvoiceIssueLimitCheck check = co_await service->evaluateStoredInvoiceLimits(id(c));
    if (!shown(c))
        co_return;
    const QString verb = QStringLiteral("vratite fakturu iz storna");
    const InvoiceLimitUiDecision decision = co_await resolveInvoiceLimitDecision(screen(c), std::move(check), verb);
    if (!decision.proceed || !shown(c))
        co_return;
    // Holds the check carried by the exception. The limits can be refused here even though they
    // were evaluated earlier, and the dialog that explains this must be awaited, which is not
    // possible inside the catch block.
    std::optional<InvoiceIssueLimitCheck> refusal;
    try {
        co_await service->restoreCancelledInvoice(id(c), now(c), decision.confirmed);
    } catch (const InvoiceLimitExceededException &error) {
        refusal = error.check();
    }
    if (refusal) {
        // Only the limit dialog speaks for a blocked restore.
        if (shown(c))
            co_await resolveInvoiceLimitDecision(screen(c), std::move(*refusal), verb);
        co_return;
    }
    if (!shown(c))
        co_return;
    QString text = QStringLiteral("Faktura je vraćena iz storna.");
    // A warning that let the restore proceed is added on its own line below the success text, so
    // it is seen once more after the fact.
    if (decision.warning)
        text += QLatin1Char('\n') + *decision.warning;
    forms::showActionFeedback(screen(c), text);
    co_await changed(c);
}

QCoro::Task<> InvoiceActionController::Handlers::deleteDraft(InvoiceActionController &c)
{
    const bool confirmed =
        co_await confirm(screen(c), QStringLiteral("Obrisati nacrt?"),
                         QStringLiteral("Nacrt će biti trajno obrisan i neće ga biti moguće vratiti. "
                                        "Ova radnja ne utiče na numeraciju faktura."),
                         QStringLiteral("Obriši"), QStringLiteral("deleteDraftDialog"));
    if (!confirmed || !shown(c))
        co_return;
    // The draft is deleted without a local catch, so a failure leaves through the coroutine and
    // skips both the success message and the deleted signal.
    const auto service = container(c).read(app::invoiceServiceProvider);
    co_await service->deleteDraft(id(c));
    if (!shown(c))
        co_return;
    forms::showActionFeedback(screen(c), QStringLiteral("Dokument je obrisan."));
    deleted(c);
}

QCoro::Task<> InvoiceActionController::Handlers::deleteIssued(InvoiceActionController &c)
{
    // The title reads the number before suspending; the string is then owned by the confirmation
    // coroutine.
    const bool confirmed = co_await confirm(
        screen(c), QStringLiteral("Trajno obrisati ") + numberLabel(details(c).invoice) + QLatin1Char('?'),
        QStringLiteral("Faktura, njene uplate i KPO zapis biće trajno uklonjeni. Promet i izveštaji biće preračunati. "
                       "Ovo nije storno i nema poništavanja. Broj može ponovo biti dodeljen samo ako je najveći u "
                       "svojoj godini."),
        QStringLiteral("Obriši"), QStringLiteral("deleteInvoiceDialog"));
    if (!confirmed || !shown(c))
        co_return;
    // Errors are reduced to text inside the handlers and shown below, after the screen check. A
    // StateError may supply its own wording, while other exceptions get the general text.
    std::optional<QString> failure;
    try {
        const auto service = container(c).read(app::invoiceServiceProvider);
        co_await service->deleteInvoice(id(c));
    } catch (const StateError &error) {
        failure = userFacingText(error, deleteFailureText);
    } catch (...) {
        failure = deleteFailureText;
    }
    if (!shown(c))
        co_return;
    if (failure) {
        forms::showActionFeedback(screen(c), *failure, FeedbackKind::Error);
        // Leaves before deleted is signalled, so a failed deletion keeps the document's screen as
        // it was.
        co_return;
    }
    forms::showActionFeedback(screen(c), QStringLiteral("Dokument je obrisan."));
    deleted(c);
}

QCoro::Task<> InvoiceActionController::Handlers::deleteAdvance(InvoiceActionController &c)
{
    const auto database = container(c).read(app::appDatabaseProvider);
    // Lives in the coroutine frame, so the same object serves the inspection now and the deletion
    // after the dialog.
    const LocalAdvanceDeletion deletion(database);
    const AdvanceDeletionPlan plan = co_await deletion.inspect(id(c));
    if (!shown(c))
        co_return;
    // Taken from the plan the user saw, so the button label and the closing message agree about
    // whether a copy remains on SEF.
    const bool remote = plan.remote();
    const QString confirmLabel =
        remote ? QStringLiteral("Ukloni lokalnu kopiju") : QStringLiteral("Obriši avansni račun");
    auto build = [plan, confirmLabel]() { return buildAdvanceDeletionDialog(plan, confirmLabel); };
    const QVariant answer =
        co_await pushActionDialog(screen(c), QStringLiteral("advanceDeletionDialog"), std::move(build));
    if (!answer.isValid() || !shown(c))
        co_return;
    std::optional<QString> failure;
    try {
        // Runs after the user has answered, so the situation may differ from the inspected plan. A
        // refusal at this point comes back as an exception and is shown as an error.
        co_await deletion.deleteAdvance(id(c));
    } catch (const StateError &error) {
        failure = userFacingText(error, deleteFailureText);
    } catch (...) {
        failure = deleteFailureText;
    }
    if (!shown(c))
        co_return;
    if (failure) {
        forms::showActionFeedback(screen(c), *failure, FeedbackKind::Error);
        co_return;
    }
    forms::showActionFeedback(screen(c), remote
                                             ? QStringLiteral("Lokalna kopija je uklonjena. Dokument ostaje na SEF-u.")
                                             : QStringLiteral("Avansni račun i njegove lokalne uplate su obrisani."));
    deleted(c);
}

QCoro::Task<> InvoiceActionController::Handlers::cancelProforma(InvoiceActionController &c)
{
    const bool confirmed = co_await confirm(screen(c), QStringLiteral("Otkazati predračun?"),
                                            QStringLiteral("Rezervisani iznos se oslobađa. Predračun ostaje sačuvan u "
                                                           "arhivi; ne nastaje faktura niti KPO promet."),
                                            QStringLiteral("Potvrdi"), QStringLiteral("cancelProformaDialog"));
    if (!confirmed || !shown(c))
        co_return;
    const auto service = container(c).read(app::invoiceServiceProvider);
    // Unlike the storno paths there is no date to choose: the current time is passed on. The
    // proforma is kept, so this ends in changed and not in deleted.
    co_await service->cancelProforma(id(c), now(c));
    if (!shown(c))
        co_return;
    forms::showActionFeedback(screen(c), QStringLiteral("Predračun je otkazan. Rezervacija je oslobođena."));
    co_await changed(c);
}

} // namespace korvik::invoices
