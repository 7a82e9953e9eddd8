/*
 * Carries one document's PDF from the message loader to the e-mail gateway and reports how that
 * ended. Showing the dialog queues start(), which runs prepare(); that either closes the dialog
 * with a text or leaves it open with an explanation and the offer to save the PDF. The coroutines
 * change the member state and then call refresh(), which derives all visible widgets from it.
 * m_busy blocks closing and saving while work is under way, and finish() is the single way out.
 * Each coroutine holds a QPointer to the dialog, because the dialog can be destroyed during a
 * wait.
 */
#include "features/invoices/presentation/actions/invoice_email_dialog.h"

#include "app/hooks/task_runner.h"
#include "app/navigation/navigator.h"
#include "app/navigation/route.h"
#include "core/forms/ui/action_feedback.h"
#include "core/forms/ui/confirmation_dialog.h"
#include "features/invoices/application/pdf_actions.h"
#include "features/invoices/domain/invoice_pdf_files.h"
#include "features/invoices/presentation/actions/action_dialog.h"

#include "app/design/design_icons.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>

#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

namespace korvik::invoices {

namespace {

Q_LOGGING_CATEGORY(lcEmail, "korvik.invoices.email")

// Console lines name the failure's kind only, never its message or the document's data.
QString kindOf(std::exception_ptr failure)
{
    // An exception_ptr can only be examined by rethrowing it. The first matching handler wins, so
    // Error stands before std::exception to report its own kind.
    try {
        std::rethrow_exception(failure);
    } catch (const Error &error) {
        return error.kind();
    } catch (const std::exception &) {
        return QStringLiteral("std::exception");
    } catch (...) {
        return QStringLiteral("unknown");
    }
}

// The text can be marked with the mouse, so the user can copy a file name, path or explanation by
// hand. The label has no parent until a layout takes it.
QLabel *selectable(const QString &objectName)
{
    auto *label = new QLabel;
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

QString invoiceEmailExplanation(const std::optional<InvoiceEmailOutcome> &outcome,
                                const std::optional<QString> &attachmentPath, bool hasError)
{
    // The order of the tests matters. A kept file decides the text first, whatever else is set, so
    // a later folder error does not change it. hasError counts only without an outcome, which is
    // the state after compose() threw; a failed save after, say, shareUnconfirmed keeps the
    // explanation of that outcome. What is left gets the general text at the end.
    if (attachmentPath) {
        if (outcome == InvoiceEmailOutcome::composerOpenedWithoutAttachment)
            return QStringLiteral("Vaš email program ne podržava automatsko dodavanje priloga. PDF je sačuvan i "
                                  "spreman za ručno dodavanje.");
        return QStringLiteral(
            "Na računaru nije pronađen podrazumevani email program. PDF je sačuvan i možete ga poslati ručno.");
    }
    if (hasError && !outcome)
        return QStringLiteral("Email poruka nije otvorena.");
    if (outcome == InvoiceEmailOutcome::composerOpenedWithoutAttachment)
        return QStringLiteral("Email poruka je pripremljena. PDF nije automatski priložen. Sačuvajte PDF i ručno ga "
                              "dodajte poruci pre slanja.");
    if (outcome == InvoiceEmailOutcome::shareSheetOpened)
        return QStringLiteral("PDF je prosleđen sistemskom dijalogu za deljenje. Proverite primaoca i prilog u "
                              "izabranoj aplikaciji. Trevalo - Korvik ne potvrđuje slanje emaila.");
    if (outcome == InvoiceEmailOutcome::shareUnconfirmed)
        return QStringLiteral("Sistemski dijalog nije potvrdio izbor aplikacije. Ako PDF nije dodat poruci, "
                              "sačuvajte ga i priložite ručno.");
    return QStringLiteral("Nije moguće otvoriti podrazumevanu email aplikaciju. Sačuvajte PDF fakture i pošaljite ga "
                          "preko svog email naloga.");
}

InvoiceEmailDialog::InvoiceEmailDialog(InvoiceEmailMessageLoader loadMessage,
                                       std::shared_ptr<InvoiceEmailGateway> emailGateway,
                                       std::shared_ptr<files::PdfOutputGateway> pdfOutput, QWidget *parent)
    : QFrame(parent), m_loadMessage(std::move(loadMessage)), m_emailGateway(std::move(emailGateway)),
      m_pdfOutput(std::move(pdfOutput)), m_progressText(QStringLiteral("PDF se priprema…"))
{
    setObjectName(QStringLiteral("invoiceEmailDialog"));
    QFrame *card = forms::makeDialogCard(QStringLiteral("Pošalji emailom"), QStringLiteral("invoiceEmailCard"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card);
    // The cast is unchecked: it relies on makeDialogCard giving the card a QVBoxLayout.
    auto *column = static_cast<QVBoxLayout *>(card->layout());

    auto *content = new QWidget;
    content->setFixedWidth(440);
    auto *contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(8);
    m_progress = new QProgressBar;
    // A range of 0 to 0 makes QProgressBar show a running indicator without a percentage, since
    // the length of the work is unknown.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(4);
    contentColumn->addWidget(m_progress);
    m_progressLabel = selectable(QStringLiteral("invoiceEmailProgress"));
    contentColumn->addWidget(m_progressLabel);
    m_explanation = selectable(QStringLiteral("invoiceEmailExplanation"));
    contentColumn->addWidget(m_explanation);
    m_fileName = selectable(QStringLiteral("invoiceEmailFileName"));
    contentColumn->addWidget(m_fileName);
    m_path = selectable(QStringLiteral("invoiceEmailPath"));
    contentColumn->addWidget(m_path);
    auto *pathActions = new QHBoxLayout;
    m_openFolder = makeTextButton(QStringLiteral("Otvori folder"), QStringLiteral("invoiceEmailOpenFolder"));
    m_openFolder->setIcon(design::designIcon(design::DesignIcon::Folder));
    m_copyPath = new QToolButton;
    m_copyPath->setObjectName(QStringLiteral("invoiceEmailCopyPath"));
    m_copyPath->setToolTip(QStringLiteral("Kopiraj putanju PDF-a"));
    m_copyPath->setAccessibleName(QStringLiteral("Kopiraj putanju PDF-a"));
    m_copyPath->setIcon(design::designIcon(design::DesignIcon::ContentCopy));
    pathActions->addWidget(m_openFolder);
    pathActions->addWidget(m_copyPath);
    pathActions->addStretch();
    contentColumn->addLayout(pathActions);
    m_error = new forms::ActionFeedbackMessage;
    m_error->setObjectName(QStringLiteral("invoiceEmailError"));
    contentColumn->addWidget(m_error);

    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(content);
    // The content is fixed at 440 pixels and the horizontal scroll bar is off, so a narrower
    // scroll area would cut the text off with no way to reach it.
    m_scroll->setMinimumWidth(460);
    column->addWidget(m_scroll, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_close = makeTextButton(QStringLiteral("Zatvori"), QStringLiteral("invoiceEmailClose"));
    m_save = makeFilledButton(QStringLiteral("Sačuvaj PDF"), QStringLiteral("invoiceEmailSave"));
    m_save->setIcon(design::designIcon(design::DesignIcon::Save));
    buttons->addWidget(m_close);
    buttons->addWidget(m_save);
    column->addLayout(buttons);

    connect(m_close, &QPushButton::clicked, this, [this] {
        if (!m_busy)
            finish(std::nullopt);
    });
    // savePdf() dereferences m_message, so the click is ignored until prepare() has stored one.
    // refresh() hides the button in the same states; the test here keeps the rule independent of
    // the widgets.
    connect(m_save, &QPushButton::clicked, this, [this] {
        if (!m_busy && m_message)
            app::startTask(savePdf());
    });
    connect(m_openFolder, &QPushButton::clicked, this, [this] { openFolder(); });
    connect(m_copyPath, &QToolButton::clicked, this, [this] { copyPath(); });
    // The first drawing shows the busy state, as m_busy starts out true: progress line visible,
    // close button disabled.
    refresh();
}

InvoiceEmailDialog::~InvoiceEmailDialog() = default;

void InvoiceEmailDialog::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    // The queued call lets the show event finish before any work begins. Several show events may
    // each queue a call before the first one runs, which is why start() tests m_started again.
    // With `this` as context, a pending call is dropped when the dialog is destroyed.
    if (!m_started)
        QMetaObject::invokeMethod(
            this, [this] { start(); }, Qt::QueuedConnection);
}

void InvoiceEmailDialog::start()
{
    if (m_started)
        return;
    m_started = true;
    app::startTask(prepare());
}

void InvoiceEmailDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // While busy neither Escape nor a back request closes the dialog.
        if (!m_busy)
            finish(std::nullopt);
        // Accepted even when the key is ignored because of m_busy; otherwise Escape would travel
        // on to the parent widget, which could act on it.
        event->accept();
        return;
    }
    QFrame::keyPressEvent(event);
}

// Closes the dialog at most once; later calls do nothing. Without a text the result is an invalid
// QVariant, which showInvoiceEmailDialog() turns back into nullopt. An empty string would still be
// a valid result and reach the caller as a text.
void InvoiceEmailDialog::finish(std::optional<QString> text)
{
    if (m_finished)
        return;
    m_finished = true;
    closeActionDialog(this, text ? QVariant(*text) : QVariant());
}

// Works in two stages with different endings. If loading fails there is nothing to offer, so the
// dialog closes with a text. If the composer fails the PDF is already at hand, so the dialog stays
// open and offers to save it.
QCoro::Task<> InvoiceEmailDialog::prepare()
{
    QPointer<InvoiceEmailDialog> self(this);
    std::exception_ptr failure;
    InvoiceEmailMessage message;
    try {
        message = co_await m_loadMessage();
        // Checked inside the try, so bytes that ensureValidPdf rejects by throwing end the same
        // way as a failed load and are not handed to the gateway.
        ensureValidPdf(message.pdfBytes);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Logged before the test of `self`, so the failure leaves a trace even when the dialog is
        // already gone.
        qCWarning(lcEmail).noquote()
            << QStringLiteral("Invoice email PDF preparation failed (%1).").arg(kindOf(failure));
        // The caller tells an error from information by the opening words "PDF fakture nije", so
        // rewording the start of this text changes the kind of notice shown.
        if (self)
            finish(QStringLiteral("PDF fakture nije moguće pripremiti. Pokušajte ponovo."));
        co_return;
    }
    if (!self)
        co_return;
    // Stored before the composer is called: the save button and savePdf() depend on it when
    // compose() throws or ends without an attachment.
    m_message = message;
    m_progressText = QStringLiteral("Email klijent se otvara…");
    refresh();

    std::optional<InvoiceEmailResult> result;
    // The local pointer keeps the gateway alive until compose() is done, even if the dialog and
    // its member are destroyed meanwhile. `message` is likewise a local of the coroutine.
    const std::shared_ptr<InvoiceEmailGateway> gateway = m_emailGateway;
    try {
        result = co_await gateway->compose(message);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        qCWarning(lcEmail).noquote() << QStringLiteral("Invoice email composer failed (%1).").arg(kindOf(failure));
        m_busy = false;
        m_errorText = QStringLiteral("PDF nije moguće pripremiti za email. Sačuvajte ga ili pokušajte ponovo.");
        refresh();
        co_return;
    }
    // Cancelling and a composer with the PDF attached need nothing more from the user, so they
    // close the dialog. Other outcomes, including ones added later, land in default and keep it
    // open with an explanation.
    switch (result->outcome) {
    case InvoiceEmailOutcome::cancelled:
        finish(std::nullopt);
        co_return;
    case InvoiceEmailOutcome::composerOpenedWithAttachment:
        finish(QStringLiteral("PDF je prosleđen email programu. Proverite poruku i prilog pre slanja."));
        co_return;
    default:
        m_outcome = result->outcome;
        m_attachmentPath = result->attachmentPath;
        m_busy = false;
        refresh();
    }
}

// Saves the prepared PDF; m_message must be set. Success closes the dialog, failure returns it to
// the idle state with an error so that the user can try again.
QCoro::Task<> InvoiceEmailDialog::savePdf()
{
    QPointer<InvoiceEmailDialog> self(this);
    // Set before the first wait, so a second click on save or close is ignored while the file is
    // being written.
    m_busy = true;
    m_progressText = QStringLiteral("PDF se čuva…");
    m_errorText.reset();
    refresh();
    const PdfActions actions(m_pdfOutput);
    std::exception_ptr failure;
    try {
        co_await actions.download(m_message->pdfBytes, m_message->pdfFileName);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        if (self)
            finish(QStringLiteral("PDF fakture je sačuvan. Priložite ga poruci u svom email nalogu."));
        co_return;
    }
    qCWarning(lcEmail).noquote() << QStringLiteral("Invoice email PDF save failed (%1).").arg(kindOf(failure));
    if (!self)
        co_return;
    QString text = QStringLiteral("PDF nije sačuvan. Pokušajte ponovo.");
    // The failure is rethrown only to read its message. Cancelling is recognised by its exact
    // text, so this literal has to match the one PdfExportException carries; otherwise a cancelled
    // save reads as a failed one. The empty catch-all keeps the general text for other failures.
    try {
        std::rethrow_exception(failure);
    } catch (const PdfExportException &error) {
        if (error.message() == QStringLiteral("Čuvanje PDF-a je otkazano."))
            text = error.message();
    } catch (...) {
    }
    m_errorText = text;
    m_busy = false;
    refresh();
}

// Opens the folder that holds the kept PDF: "/home/ana/racun.pdf" leads to "/home/ana". A missing
// path, an empty folder and a refusal by the desktop end in the same error, which points to
// copying the path instead.
void InvoiceEmailDialog::openFolder()
{
    bool opened = false;
    if (m_attachmentPath && !m_attachmentPath->isEmpty()) {
        const QString folder = QFileInfo(*m_attachmentPath).absolutePath();
        if (!folder.isEmpty())
            opened = QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    }
    if (!opened) {
        m_errorText = QStringLiteral("Folder nije moguće otvoriti. Kopirajte putanju PDF-a.");
        refresh();
    }
}

void InvoiceEmailDialog::copyPath()
{
    if (m_attachmentPath)
        QApplication::clipboard()->setText(*m_attachmentPath);
}

// Brings every widget in line with the members and changes none of them, so it can be called at
// any time and must be called after a change of state. The progress widgets and the explanation
// exclude each other through m_busy. The scroll area's minimum height follows the content up to
// 420 pixels: content of 300 gives 300, content of 600 gives 420 and scrolls.
void InvoiceEmailDialog::refresh()
{
    m_progress->setVisible(m_busy);
    m_progressLabel->setVisible(m_busy);
    m_progressLabel->setText(m_progressText);
    const bool explaining = !m_busy;
    m_explanation->setVisible(explaining);
    m_explanation->setText(invoiceEmailExplanation(m_outcome, m_attachmentPath, m_errorText.has_value()));
    m_fileName->setVisible(explaining && m_message);
    m_fileName->setText(m_message ? m_message->pdfFileName : QString());
    const bool withPath = explaining && m_attachmentPath;
    m_path->setVisible(withPath);
    m_path->setText(m_attachmentPath.value_or(QString()));
    m_openFolder->setVisible(withPath);
    m_copyPath->setVisible(withPath);
    m_error->setMessage(m_errorText.value_or(QString()));
    m_close->setEnabled(!m_busy);
    m_save->setVisible(!m_busy && m_message);
    // With a path a PDF already exists on disk, so saving makes a further copy and the label says
    // so.
    m_save->setText(m_attachmentPath ? QStringLiteral("Sačuvaj kopiju PDF-a") : QStringLiteral("Sačuvaj PDF"));
    // A scroll area does not grow with its content: without this the path and its buttons sit
    // behind a scroll bar in a dialog sized for the progress line.
    m_scroll->setMinimumHeight(std::min(m_scroll->widget()->sizeHint().height(), 420));
}

QCoro::Task<std::optional<QString>> showInvoiceEmailDialog(QWidget *context, InvoiceEmailMessageLoader loadMessage,
                                                           std::shared_ptr<InvoiceEmailGateway> emailGateway,
                                                           std::shared_ptr<files::PdfOutputGateway> pdfOutput)
{
    // The builder holds its own copies of the loader and the gateways, so it does not depend on
    // the parameters when pushActionDialog calls it.
    auto build = [loadMessage, emailGateway, pdfOutput]() {
        return new InvoiceEmailDialog(loadMessage, emailGateway, pdfOutput);
    };
    const QVariant result =
        co_await pushActionDialog(context, QStringLiteral("invoiceEmailDialog"), std::move(build), false);
    // An invalid result is a dialog closed without a text, and the caller has no notice to show.
    if (!result.isValid())
        co_return std::nullopt;
    co_return result.toString();
}

} // namespace korvik::invoices
