// The SEF document actions of the controller: the send with its confirmation, the status
// refresh, the check of an uncertain send, SEF's PDF and XML, and SEF's own PDF of an
// imported document. The SEF services do the work; these handlers own the dialogs, the texts
// and the follow-up (the invoice lists, the reload, the hand-over to the storno
// reconciliation).

#include "app/design/design_icons.h"
#include "app/navigation/navigator.h"
#include "app/providers/provider_container.h"
#include "app/services/providers.h"
#include "core/files/file_save.h"
#include "core/formatters/currency_formatter.h"
#include "core/formatters/date_formatter.h"
#include "core/forms/ui/action_feedback.h"
#include "core/forms/ui/confirmation_dialog.h"
#include "core/forms/ui/form_field.h"
#include "core/forms/ui/form_validation.h"
#include "features/invoices/application/invoices_providers.h"
#include "features/invoices/application/pdf_actions.h"
#include "features/invoices/application/sef_sales_document_service.h"
#include "features/invoices/application/sef_send_coordinator.h"
#include "features/invoices/application/sef_storno_refresh.h"
#include "features/invoices/data/invoice_repository.h"
#include "features/invoices/domain/invoice_numbering.h"
#include "features/invoices/domain/sef_attachment.h"
#include "features/invoices/domain/sef_demo_validation_rejection.h"
#include "features/invoices/domain/sef_document_rules.h"
#include "features/invoices/presentation/actions/action_dialog.h"
#include "features/invoices/presentation/actions/invoice_action_handlers.h"
#include "features/invoices/presentation/actions/invoice_preview_page.h"

#include <QCoro/QCoroFuture>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korvik::invoices {

using app::navigation::Navigator;
using app::navigation::RouteSpec;
using forms::FeedbackKind;

namespace {

// Shown when the preflight itself reports an uncertain earlier send. sendToSef returns after it,
// so on this path neither the confirmation dialog nor a new send is reached.
const QString kUnknownOutcomeText = QStringLiteral(
    "Nije moguće potvrditi da li je SEF primio fakturu. Nemojte je ponovo slati dok se status ne proveri.");
// Shared by the preflight block and by sendResultText, so an already sent invoice reads the same
// whether it is found before the confirmation or by the send.
const QString kAlreadySentText = QStringLiteral("Ova faktura je već poslata na SEF.");

bool isAdvance(const database::Invoice &invoice)
{
    // Compared as an exact, case-sensitive string; any other kind gets the wording and the supply
    // date line of an ordinary invoice.
    return invoice.documentKind == QLatin1String("advance");
}

// The name stored on the invoice row wins over the client record. A stored name of blanks counts
// as missing, but one with text is returned untrimmed. With neither source the result is empty and
// the "Kupac: " line stands without a name.
QString clientNameOf(const InvoiceDetails &details)
{
    if (details.invoice.clientName && !details.invoice.clientName->trimmed().isEmpty())
        return *details.invoice.clientName;
    if (details.client)
        return details.client->name;
    return {};
}

// Bytes / 1000 rounded half up to one decimal, with a decimal point whatever the locale:
// 12,345 bytes are "12.3".
QString attachmentKilobytes(qint64 bytes)
{
    // Integer arithmetic in tenths: 12,350 bytes give (12,350 + 50) / 100 = 124, shown as "12.4",
    // while 49 bytes give 0, shown as "0.0". A negative size is clamped to zero first, so neither
    // the division nor the remainder can yield a stray minus sign.
    const qint64 tenths = (qMax<qint64>(bytes, 0) + 50) / 100;
    return QString::number(tenths / 10) + QLatin1Char('.') + QString::number(tenths % 10);
}

// The order here is the order on screen, and buildSendConfirmation names each label by its index,
// so inserting a line shifts the object names of those after it.
QStringList confirmationLines(const InvoiceDetails &details, SefEnvironment environment)
{
    const database::Invoice &invoice = details.invoice;
    const bool advance = isAdvance(invoice);
    QStringList lines;
    // Production gets the explicit warning that this is not a test; any other environment is
    // announced by its label alone.
    lines.append(environment == SefEnvironment::production
                     ? QStringLiteral("Dokument će biti poslat na SEF. Ovo nije testno okruženje.")
                     : environment.label());
    lines.append((advance ? QStringLiteral("Broj avansnog računa") : QStringLiteral("Broj fakture")) +
                 QStringLiteral(": ") + numberLabel(invoice));
    lines.append(QStringLiteral("Kupac: ") + clientNameOf(details));
    lines.append(QStringLiteral("Iznos: ") + formatters::formatCurrency(invoice.totalAmountMinor, invoice.currency));
    lines.append(QStringLiteral("Datum izdavanja: ") + formatters::formatDate(invoice.issueDate));
    if (advance) {
        // A missing receipt date leaves the label with nothing after it instead of dropping the
        // line.
        lines.append(QStringLiteral("Datum prijema avansa: ") +
                     (invoice.advanceReceivedAt ? formatters::formatDate(*invoice.advanceReceivedAt) : QString()));
    } else {
        lines.append(QStringLiteral("Datum prometa: ") + formatters::formatDate(invoice.supplyDate));
    }
    // Decoded from the same JSON string that sendToSef later passes to the coordinator, so the
    // names and sizes the user confirms describe what is handed over. No attachments means no
    // lines.
    for (const SefAttachment &attachment : decodeSefAttachments(invoice.sefAttachmentsJson))
        lines.append(QStringLiteral("Prilog: ") + attachment.name + QStringLiteral(" (") +
                     attachmentKilobytes(attachment.size) + QStringLiteral(" kB)"));
    return lines;
}

QLabel *paragraph(const QString &text, const QString &objectName)
{
    // Created without a parent; the layout or scroll area it is added to takes ownership.
    auto *label = new QLabel(text);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// A resizable content widget follows the viewport's width, which lets the word-wrapped paragraphs
// break there. With no horizontal bar, long text grows downwards and scrolls vertically. The
// scroll area owns the content.
QScrollArea *scrolling(QWidget *content)
{
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    return scroll;
}

// The leading stretch takes the spare width and pushes the buttons added later to the far end. The
// row has no owner until the caller adds it to the card's column.
QHBoxLayout *buttonRow()
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    return row;
}

// "Faktura nije spremna za SEF": closes with true for "Podešavanja agencije".
QWidget *buildNotReadyDialog(const QString &message)
{
    QFrame *card =
        forms::makeDialogCard(QStringLiteral("Faktura nije spremna za SEF"), QStringLiteral("sefNotReadyDialog"));
    // The cast is unchecked: it relies on makeDialogCard giving the card a QVBoxLayout. The other
    // dialog builders here depend on the same thing.
    auto *column = static_cast<QVBoxLayout *>(card->layout());
    column->addWidget(scrolling(paragraph(message, QStringLiteral("sefNotReadyText"))), 1);
    QHBoxLayout *buttons = buttonRow();
    QPushButton *close = makeTextButton(QStringLiteral("Zatvori"), QStringLiteral("sefNotReadyDialog-close"));
    QPushButton *settings =
        makeFilledButton(QStringLiteral("Podešavanja agencije"), QStringLiteral("sefNotReadyDialog-settings"));
    settings->setIcon(design::designIcon(design::DesignIcon::Settings));
    // Closing without a value and closing with true are told apart by the caller through
    // QVariant::isValid(), so the dismissing button must not pass a value, not even false.
    QObject::connect(close, &QPushButton::clicked, card, [card] { closeActionDialog(card); });
    QObject::connect(settings, &QPushButton::clicked, card, [card] { closeActionDialog(card, true); });
    buttons->addWidget(close);
    buttons->addWidget(settings);
    column->addLayout(buttons);
    return card;
}

// Builds the last question before a send. The lines arrive ready made, so this function knows
// nothing of invoices; sendToSef goes on just when the dialog closes with a valid answer.
QWidget *buildSendConfirmation(const QString &title, const QStringList &lines)
{
    QFrame *card = forms::makeDialogCard(title, QStringLiteral("sefSendDialog"));
    auto *column = static_cast<QVBoxLayout *>(card->layout());
    auto *content = new QWidget;
    auto *contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(6);
    // The index goes into the object name, so the environment line, the first one, is
    // "sefSendLine-0".
    for (qsizetype i = 0; i < lines.size(); ++i)
        contentColumn->addWidget(paragraph(lines.at(i), QStringLiteral("sefSendLine-") + QString::number(i)));
    // Keeps the lines together at the top when the scroll area is taller than they are.
    contentColumn->addStretch();
    column->addWidget(scrolling(content), 1);
    QHBoxLayout *buttons = buttonRow();
    QPushButton *cancel = makeTextButton(QStringLiteral("Odustani"), QStringLiteral("sefSendDialog-cancel"));
    QPushButton *send = makeFilledButton(QStringLiteral("Pošalji"), QStringLiteral("sefSendDialog-confirm"));
    QObject::connect(cancel, &QPushButton::clicked, card, [card] { closeActionDialog(card); });
    QObject::connect(send, &QPushButton::clicked, card, [card] { closeActionDialog(card, true); });
    buttons->addWidget(cancel);
    buttons->addWidget(send);
    column->addLayout(buttons);
    return card;
}

// Surrounding blanks are ignored, but the rest must be one whole number that fits 64 bits: " 42 "
// gives 42, while "", "12a", "0", "-5" and an overflowing number give nullopt. The validator and
// the confirm button share it, so they cannot disagree about an input.
std::optional<qint64> positiveWholeNumber(const QString &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok || value < 1)
        return std::nullopt;
    return value;
}

// Asks for the sales invoice id of the document to check; closes with it as a qint64.
QWidget *buildRecoveryDialog()
{
    QFrame *card =
        forms::makeDialogCard(QStringLiteral("Proveri dokument sa SEF-a"), QStringLiteral("sefRecoveryDialog"));
    auto *column = static_cast<QVBoxLayout *>(card->layout());
    column->addWidget(paragraph(
        QStringLiteral("Ako dokument zaista postoji na SEF portalu odgovarajućeg okruženja, unesite njegov Sales "
                       "Invoice ID. Trevalo - Korvik će proveriti identitet pre povezivanja. Ovo ne šalje novi "
                       "dokument."),
        QStringLiteral("sefRecoveryText")));
    // Owned by the card, so the form lives as long as the button whose handler captures it by raw
    // pointer.
    auto *form = new forms::Form(card);
    auto *input = new QLineEdit;
    // A hint for on-screen keyboards; it does not stop letters being typed or pasted, which is why
    // the validator is still needed.
    input->setInputMethodHints(Qt::ImhDigitsOnly);
    forms::FormField *field = forms::FormField::labelled(*form, input, QStringLiteral("sefRecoverySalesId"),
                                                         QStringLiteral("Sales Invoice ID"));
    // The validator's nullopt means "no error", the reverse of positiveWholeNumber's, where it
    // means "no number".
    field->setValidator([](const std::optional<QString> &text) -> std::optional<QString> {
        if (positiveWholeNumber(text.value_or(QString())))
            return std::nullopt;
        return QStringLiteral("Unesite pozitivan broj.");
    });
    column->addWidget(field);
    QHBoxLayout *buttons = buttonRow();
    QPushButton *cancel = makeTextButton(QStringLiteral("Odustani"), QStringLiteral("sefRecoveryDialog-cancel"));
    QPushButton *check =
        makeFilledButton(QStringLiteral("Potvrdi i proveri"), QStringLiteral("sefRecoveryDialog-confirm"));
    QObject::connect(cancel, &QPushButton::clicked, card, [card] { closeActionDialog(card); });
    // A failed validation leaves the dialog open with the text as typed. The number is parsed
    // again after it, so the dialog cannot close with a value that did not parse.
    QObject::connect(check, &QPushButton::clicked, card, [card, form, input] {
        if (!forms::CentralFormValidation::validateWithFeedback(*form))
            return;
        if (const std::optional<qint64> salesId = positiveWholeNumber(input->text()))
            closeActionDialog(card, QVariant::fromValue(*salesId));
    });
    buttons->addWidget(cancel);
    buttons->addWidget(check);
    column->addLayout(buttons);
    // The card is still being built here, so the focus request waits for the event loop. With the
    // input as the context object, Qt drops the queued call if the input is destroyed first.
    QMetaObject::invokeMethod(
        input, [input] { input->setFocus(Qt::OtherFocusReason); }, Qt::QueuedConnection);
    return card;
}

// Turns the coordinator's answer into the text for the user. The environment must be the one the
// send was made with, since the success text names it.
QString sendResultText(const SefSendResult &result, SefEnvironment environment, bool advance)
{
    switch (result.state) {
    case SefSendState::success:
        return (advance ? QStringLiteral("Avansni račun je poslat na ") : QStringLiteral("Faktura je poslata na ")) +
               environment.label() + QLatin1Char('.');
    case SefSendState::configurationFailed:
        return QStringLiteral("SEF podešavanja nisu spremna. Proverite agenciju, okruženje i ključ.");
    // One validation error per line; the general sentence stands in when there is no validation or
    // it lists no errors.
    case SefSendState::readinessValidationFailed: {
        QStringList messages;
        if (result.validation) {
            for (const SefValidationIssue &issue : result.validation->errors)
                messages.append(issue.message);
        }
        return messages.isEmpty() ? QStringLiteral("Faktura nije spremna za SEF.") : messages.join(QLatin1Char('\n'));
    }
    case SefSendState::alreadySent:
        return kAlreadySentText;
    case SefSendState::authenticationFailed:
        return QStringLiteral("SEF API ključ nije prihvaćen. Proverite SEF podešavanja.");
    case SefSendState::sefRejected:
        return QStringLiteral("SEF je odbio dokument; nije kreiran na SEF-u. ") +
               sefRejectionUserMessage(SefDemoValidationRejection::parse(result.httpStatus, result.detail)) +
               QStringLiteral(" Ispravite podatke pre ponovnog slanja.");
    case SefSendState::networkFailureBeforeSend:
        return QStringLiteral("Slanje nije započeto. Proverite lokalnu vezu i podešavanja.");
    case SefSendState::unknownOutcome:
        return sefUnknownOutcomeUserMessage(result.detail);
    }
    // The switch has no default, so a compiler can warn when a new state is left out. A value
    // outside the cases falls through to the uncertain-outcome text, which is the cautious
    // reading.
    return sefUnknownOutcomeUserMessage(result.detail);
}

// Every character other than A-Z, a-z, 0-9, "_" and "-" becomes "-" ("12/2024" is "12-2024").
QString sefFileStem(const QString &numberLabel)
{
    // Works on code points, not UTF-16 units, so a character stored as a surrogate pair becomes
    // one "-" instead of two. Non-ASCII letters are replaced too: "Č1/24" gives "-1-24".
    QString stem;
    for (const char32_t codePoint : numberLabel.toUcs4()) {
        const bool kept = (codePoint >= U'A' && codePoint <= U'Z') || (codePoint >= U'a' && codePoint <= U'z') ||
                          (codePoint >= U'0' && codePoint <= U'9') || codePoint == U'_' || codePoint == U'-';
        stem.append(kept ? QChar(char16_t(codePoint)) : QLatin1Char('-'));
    }
    return stem;
}

// The services are null until the SEF clients register theirs; the screens then offer none of
// these actions, so only a stale menu gets here.
QCoro::Task<std::shared_ptr<SefSendCoordinator>> requireSendCoordinator(app::providers::ProviderContainer &workspace)
{
    // Turning null into a StateError here lets the handlers use the result without testing it. The
    // returned shared_ptr sits in the caller's coroutine frame and keeps the service alive across
    // its suspensions.
    std::shared_ptr<SefSendCoordinator> coordinator = co_await workspace.future(app::sefSendCoordinatorProvider);
    if (!coordinator)
        throw StateError(QStringLiteral("Ova SEF akcija još nije dostupna."));
    co_return coordinator;
}

// Same rule as requireSendCoordinator, for the service behind the status refresh, the recovery and
// the downloads.
QCoro::Task<std::shared_ptr<SefSalesDocumentService>>
requireSalesDocuments(app::providers::ProviderContainer &workspace)
{
    std::shared_ptr<SefSalesDocumentService> service = co_await workspace.future(app::sefSalesDocumentServiceProvider);
    if (!service)
        throw StateError(QStringLiteral("Ova SEF akcija još nije dostupna."));
    co_return service;
}

} // namespace

// Runs in three stages: preflight, confirmation, send. Each stage suspends, and the page can be
// closed meanwhile, so shown(c) is tested again before the screen is used.
QCoro::Task<> InvoiceActionController::Handlers::sendToSef(InvoiceActionController &c)
{
    const std::shared_ptr<SefSendCoordinator> coordinator = co_await requireSendCoordinator(container(c));
    const SefSendPreflight preflight = co_await coordinator->preflight(id(c));
    if (!shown(c))
        co_return;
    // A known blocking state has its own text; otherwise the preflight's problems are listed one
    // per line.
    if (!preflight.ready()) {
        QString message;
        if (preflight.blockingState == SefSendState::alreadySent)
            message = kAlreadySentText;
        else if (preflight.blockingState == SefSendState::unknownOutcome)
            message = kUnknownOutcomeText;
        else
            message = preflight.problems.join(QLatin1Char('\n'));
        // Not ready without a problem: the document went away since the fresh read.
        if (message.isEmpty())
            message = QStringLiteral("Dokument više nije dostupan.");
        // The dialog with the settings button is kept for problems that the agency settings can
        // cure. Any other block is a warning message and ends the action.
        if (!preflight.agencySettingsProblem) {
            forms::showActionFeedback(screen(c), message, FeedbackKind::Warning);
            co_return;
        }
        auto build = [message]() { return buildNotReadyDialog(message); };
        const QVariant answer =
            co_await pushActionDialog(screen(c), QStringLiteral("sefNotReadyDialog"), std::move(build));
        if (!answer.isValid() || !shown(c))
            co_return;
        QPointer<Navigator> navigator = Navigator::of(screen(c));
        if (!navigator)
            co_return;
        // The send does not resume after the settings page; the user starts it again, which brings
        // a new preflight with the changed settings.
        co_await navigator->push(RouteSpec::page(agencySettingsPage(c), QStringLiteral("agencySettings")));
        co_return;
    }

    // The details are dereferenced after ready() has been checked. This copy and the environment
    // below feed both the dialog and the send, so what is sent is measured against what the user
    // saw.
    const InvoiceDetails sent = *preflight.details;
    const SefEnvironment environment = preflight.environment;
    const bool advance = isAdvance(sent.invoice);
    const QString title =
        (advance ? QStringLiteral("Pošalji avansni račun na ") : QStringLiteral("Pošalji fakturu na ")) +
        environment.label() + QLatin1Char('?');
    const QStringList lines = confirmationLines(sent, environment);
    // Captures by value, because the builder is handed over to the dialog push and must not depend
    // on locals of this function.
    auto build = [title, lines]() { return buildSendConfirmation(title, lines); };
    const QVariant answer = co_await pushActionDialog(screen(c), QStringLiteral("sefSendDialog"), std::move(build));
    if (!answer.isValid() || !shown(c))
        co_return;
    // The attachments exactly as the dialog listed them: the coordinator refuses the send when
    // they changed since.
    const SefSendResult result = co_await coordinator->send(id(c), sent.invoice.sefAttachmentsJson, environment);
    if (!shown(c))
        co_return;
    // Success is the one state shown as such; "already sent" and an uncertain outcome are warnings
    // like the failures.
    forms::showActionFeedback(screen(c), sendResultText(result, environment, advance),
                              result.state == SefSendState::success ? FeedbackKind::Success : FeedbackKind::Warning);
    // Reached for every result state, not just success, while the screen is shown: the lists are
    // invalidated before the controller's own follow-up runs.
    container(c).invalidate(app::invoicesProvider);
    co_await changed(c);
}

// Replaces the recorded proof of a fresh SEF status: clears the old one, asks SEF, reads the
// stored row back and records that. The order matters, since a failure at any step must leave no
// proof behind.
QCoro::Task<> InvoiceActionController::Handlers::refreshSefStatus(InvoiceActionController &c)
{
    const qint64 invoiceId = id(c);
    // Kept by the container for as long as the workspace is open.
    SefStornoRefresh *proof = container(c).read(sefStornoRefreshProvider(invoiceId)).get();
    // Cleared before the first suspension, so a proof from an earlier refresh cannot survive if a
    // later step throws.
    proof->clear();
    const std::shared_ptr<InvoiceRepository> repository = container(c).read(app::invoiceRepositoryProvider);
    const std::shared_ptr<SefSalesDocumentService> service = co_await requireSalesDocuments(container(c));
    co_await service->refreshStatus(invoiceId);
    // The saved row, not the service call, is the evidence: the proof and the reconciliation test
    // below both use it.
    const std::optional<database::Invoice> row = co_await repository->findById(invoiceId);
    // Without the row or its check time nothing is recorded, and the proof stays cleared.
    if (!row || !row->sefStatusCheckedAt)
        throw StateError(QStringLiteral("SEF status nije pouzdano sačuvan. Storno nije dostupan."));
    // A weaker test than shown(c): as long as the screen exists, the proof is recorded, even if
    // the message and follow-up below are then skipped.
    if (!c.m_screen)
        co_return;
    container(c).read(sefStornoRefreshProvider(invoiceId))->record(*row);
    if (!shown(c))
        co_return;
    forms::showActionFeedback(screen(c), QStringLiteral("SEF status je osvežen."));
    container(c).invalidate(app::invoicesProvider);
    co_await changed(c);
    // Decided on the row read before the reload. The page is tested again because changed(c)
    // suspends.
    if (shown(c) && needsLocalStornoReconciliation(*row))
        co_await sefStorno(c, true);
}

// Asks the service once without an id and, if it needs one, a second time with the number the user
// enters. The final result picks the message, then the lists and the page are brought up to date.
QCoro::Task<> InvoiceActionController::Handlers::recoverSef(InvoiceActionController &c)
{
    const qint64 invoiceId = id(c);
    const std::shared_ptr<InvoiceRepository> repository = container(c).read(app::invoiceRepositoryProvider);
    const std::shared_ptr<SefSalesDocumentService> service = co_await requireSalesDocuments(container(c));
    SefRecoveryResult result = co_await service->recover(invoiceId);
    if (!shown(c))
        co_return;
    if (result == SefRecoveryResult::needsSalesId) {
        auto build = []() { return buildRecoveryDialog(); };
        const QVariant answer =
            co_await pushActionDialog(screen(c), QStringLiteral("sefRecoveryDialog"), std::move(build));
        // Cancelling ends the action with no message and no reload; the second check is not made.
        if (!answer.isValid() || !shown(c))
            co_return;
        result = co_await service->recover(invoiceId, answer.toLongLong());
    }
    // Needed for the path through the dialog, where the second check has suspended since the last
    // test.
    if (!shown(c))
        co_return;
    switch (result) {
    case SefRecoveryResult::confirmed:
        forms::showActionFeedback(screen(c),
                                  QStringLiteral("Dokument je potvrđen na SEF-u. Nova faktura nije poslata."));
        break;
    case SefRecoveryResult::rejected:
        forms::showActionFeedback(screen(c),
                                  QStringLiteral("Prethodni zahtev je SEF izričito odbio. Dokument nije kreiran. "
                                                 "Ispravite podatke, pa ga možete ponovo poslati."),
                                  FeedbackKind::Warning);
        break;
    // Takes every result other than confirmed and rejected, including a second needsSalesId after
    // an id was entered; the user is not asked again.
    default:
        forms::showActionFeedback(screen(c),
                                  QStringLiteral("Trevalo - Korvik ne može pouzdano da potvrdi ishod prethodnog "
                                                 "pokušaja. Proverite dokument na odgovarajućem SEF okruženju; slanje "
                                                 "ostaje blokirano."),
                                  FeedbackKind::Warning);
        break;
    }
    container(c).invalidate(app::invoicesProvider);
    co_await changed(c);
    // Read after the reload, so the storno decision rests on the row as it stands once the
    // recovery has finished.
    const std::optional<database::Invoice> row = co_await repository->findById(invoiceId);
    if (shown(c) && row && needsLocalStornoReconciliation(*row))
        co_await sefStorno(c, true);
}

QCoro::Task<> InvoiceActionController::Handlers::downloadSefDocument(InvoiceActionController &c, bool pdf)
{
    const std::shared_ptr<SefSalesDocumentService> service = co_await requireSalesDocuments(container(c));
    QByteArray bytes;
    if (pdf) {
        // The callbacks go to the service and may be called while this handler is suspended, so
        // they hold a guarded pointer and answer "not active" once the controller is gone.
        QPointer<InvoiceActionController> self(&c);
        auto active = [self]() { return self && self->isScreenShown(); };
        auto preparing = [self]() {
            if (self && self->isScreenShown())
                forms::showActionFeedback(self->m_screen, QStringLiteral("Sačekajte trenutak, SEF priprema PDF…"),
                                          FeedbackKind::Information);
        };
        bytes = co_await service->downloadPdfWhenReady(id(c), std::move(active), std::move(preparing));
    } else {
        bytes = co_await service->downloadXml(id(c));
    }
    if (!shown(c))
        co_return;
    const std::shared_ptr<const files::FileSave> fileSave = container(c).read(app::sefDocumentFileSaveProvider);
    // A number label of "12/2024" gives "SEF_12-2024.pdf" or "SEF_12-2024.xml"; replacing the
    // slash keeps it from being taken as a folder separator.
    const QString name = QStringLiteral("SEF_") + sefFileStem(numberLabel(details(c).invoice)) +
                         (pdf ? QStringLiteral(".pdf") : QStringLiteral(".xml"));
    const std::optional<QString> path = co_await fileSave->save(
        std::move(bytes), name, pdf ? QStringLiteral("application/pdf") : QStringLiteral("application/xml"));
    // No path means nothing was reported as saved, and the action ends without a message.
    if (!shown(c) || !path)
        co_return;
    // A platform save that reports its own failure as a path names it so.
    if (path->trimmed().isEmpty() || path->contains(QLatin1String("Something went wrong")))
        throw StateError(QStringLiteral("SEF dokument nije sačuvan."));
    forms::showActionFeedback(screen(c), pdf ? QStringLiteral("Originalni SEF PDF je sačuvan.")
                                             : QStringLiteral("Originalni SEF XML je sačuvan."));
}

// Fetches SEF's PDF, then either prints it or opens it in the preview page; any action other than
// print takes the preview.
QCoro::Task<> InvoiceActionController::Handlers::importedSefPdf(InvoiceActionController &c, InvoiceAction action)
{
    const std::shared_ptr<SefSalesDocumentService> service = co_await requireSalesDocuments(container(c));
    QPointer<InvoiceActionController> self(&c);
    auto active = [self]() { return self && self->isScreenShown(); };
    // Unlike downloadSefDocument, passes no "preparing" callback, so this handler shows no waiting
    // message.
    const QByteArray bytes = co_await service->downloadPdfWhenReady(id(c), std::move(active));
    if (!shown(c))
        co_return;
    if (action == InvoiceAction::print) {
        const PdfActions pdfActions(container(c).read(app::pdfOutputGatewayProvider));
        // Named by SEF's id instead of the invoice number: id 4711 gives "SEF-4711.pdf", a missing
        // id "SEF-0.pdf".
        const QString name = QStringLiteral("SEF-") +
                             QString::number(details(c).invoice.sefSalesInvoiceId.value_or(0)) + QStringLiteral(".pdf");
        co_await pdfActions.printPdf(bytes, name);
        co_return;
    }
    QPointer<Navigator> navigator = Navigator::of(screen(c));
    if (!navigator)
        co_return;
    // The builder holds its own QByteArray, which shares the data instead of duplicating it and
    // keeps it valid until the page is built.
    auto build = [bytes]() { return makePdfPreviewPage(QStringLiteral("Originalni SEF PDF"), bytes); };
    co_await navigator->push(RouteSpec::page(std::move(build), QStringLiteral("sefOriginalPdf")));
}

} // namespace korvik::invoices
