/*
 * Shows an invoice document as a PDF panel with its download and print actions and the payment QR
 * block. A new document goes from setDocument to the renderer, whose changed signal refreshes
 * first the box and then the buttons. The box shows one of three things: the waiting text, the
 * error or the viewer. Rendering holds off until the panel is first shown, while the QR block
 * follows each new document at once.
 */
#include "features/invoices/presentation/preview/invoice_live_preview.h"

#include "app/design/trevalo_segmented_control.h"
#include "app/hooks/task_runner.h"
#include "app/providers/provider_container.h"
#include "app/providers/provider_scope.h"
#include "app/services/providers.h"
#include "core/errors/user_text.h"
#include "core/forms/ui/action_feedback.h"
#include "core/forms/ui/collapsible_section.h"
#include "features/invoices/application/invoice_payment_qr.h"
#include "features/invoices/application/pdf_actions.h"
#include "features/invoices/presentation/preview/invoice_payment_qr_preview.h"
#include "features/invoices/presentation/preview/invoice_pdf_viewer.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>

namespace korvik::invoices {

namespace {

// Numbers start at 1 and differ between panels of the process, so viewers in two panels get
// different object names, such as invoice-live-1-3 and invoice-live-2-3.
int nextPanelNumber()
{
    static std::atomic<int> counter{0};
    return ++counter;
}

} // namespace

// A height of 1080 gives 860; 600 would give 380 and is raised to 420; 1200 would give 980 and is
// cut to 900.
int InvoiceLivePreview::previewBoxHeight(int screenHeight)
{
    return std::clamp(screenHeight - boxHeightMargin, minBoxHeight, maxBoxHeight);
}

QString InvoiceLivePreview::preparingText()
{
    return QStringLiteral("Priprema PDF pregleda…");
}

InvoiceLivePreview::InvoiceLivePreview(Builder builder, QWidget *parent)
    : QWidget(parent), m_panelNumber(nextPanelNumber()), m_renderer(new InvoiceLivePreviewRenderer(builder, this))
{
    setObjectName(QStringLiteral("invoiceLivePreview"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    m_mode = design::makeTrevaloSegmentedControl<bool>(
        {{false, QStringLiteral("Pregled fakture")}, {true, QStringLiteral("PDF / Štampa")}}, false,
        [this](const bool &on) { setOutputMode(on); }, this);
    m_mode->setObjectName(QStringLiteral("invoiceLivePreview-mode"));
    column->addWidget(m_mode);

    m_outputRow = new QWidget(this);
    auto *buttons = new QHBoxLayout(m_outputRow);
    buttons->setContentsMargins(0, 0, 0, 0);
    m_download = new QPushButton(QStringLiteral("Preuzmi PDF"), m_outputRow);
    m_download->setObjectName(QStringLiteral("invoiceLivePreview-download"));
    m_print = new QPushButton(QStringLiteral("Štampaj"), m_outputRow);
    m_print->setObjectName(QStringLiteral("invoiceLivePreview-print"));
    buttons->addWidget(m_download);
    buttons->addWidget(m_print);
    buttons->addStretch(1);
    // A click handler cannot await, so the coroutine is handed to the task runner.
    connect(m_download, &QPushButton::clicked, this, [this] { app::startTask(download()); });
    connect(m_print, &QPushButton::clicked, this, [this] { app::startTask(print()); });
    m_outputRow->hide();
    column->addWidget(m_outputRow);

    m_box = new QWidget(this);
    m_box->setObjectName(QStringLiteral("invoiceLivePreview-box"));
    m_boxLayout = new QVBoxLayout(m_box);
    m_boxLayout->setContentsMargins(0, 0, 0, 0);
    m_preparing = new QLabel(preparingText(), m_box);
    m_preparing->setObjectName(QStringLiteral("invoiceLivePreview-preparing"));
    m_preparing->setAlignment(Qt::AlignCenter);
    m_boxLayout->addWidget(m_preparing);
    m_error = new QWidget(m_box);
    auto *errorColumn = new QVBoxLayout(m_error);
    m_errorMessage = new forms::ActionFeedbackMessage(m_error);
    m_errorMessage->setKind(forms::FeedbackKind::Error);
    m_errorText = new QLabel(m_error);
    m_errorText->setObjectName(QStringLiteral("invoiceLivePreview-error"));
    m_errorText->setAlignment(Qt::AlignCenter);
    m_errorText->setWordWrap(true);
    errorColumn->addStretch(1);
    errorColumn->addWidget(m_errorMessage, 0, Qt::AlignCenter);
    errorColumn->addWidget(m_errorText);
    errorColumn->addStretch(1);
    m_error->hide();
    m_boxLayout->addWidget(m_error);
    column->addWidget(m_box);

    // The holder keeps the QR block's place in the column while the block itself is deleted and
    // made again.
    auto *qrHolder = new QWidget(this);
    m_qrLayout = new QVBoxLayout(qrHolder);
    m_qrLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(qrHolder);
    column->addStretch(1);

    // The signal comes both when a request is made and when a build ends, so an outdated PDF
    // leaves the box and the buttons go off before the new rendering starts.
    connect(m_renderer, &InvoiceLivePreviewRenderer::changed, this, [this] {
        showRendering();
        updateButtons();
    });
    updateBoxHeight();
    updateButtons();
}

void InvoiceLivePreview::setDocument(std::shared_ptr<const InvoiceDocumentData> document)
{
    if (document == m_document)
        return;
    m_document = std::move(document);
    rebuildQrBlock();
    // Before the first show the document is just stored; showEvent requests the latest one, so a
    // panel that is never shown renders nothing.
    if (m_shownOnce && m_document)
        m_renderer->request(m_document);
}

void InvoiceLivePreview::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The top-level window can change when the panel is moved to another parent, so each show
    // compares it with the watched one and moves the event filter over. Without that the box would
    // keep following the old window's size.
    if (QWidget *top = window(); top != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = top;
        top->installEventFilter(this);
        updateBoxHeight();
    }
    if (!m_shownOnce) {
        m_shownOnce = true;
        if (m_document)
            m_renderer->request(m_document);
    }
}

bool InvoiceLivePreview::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_watchedWindow && event->type() == QEvent::Resize)
        updateBoxHeight();
    // The resize is merely observed; passing it on lets the window handle it as usual.
    return QWidget::eventFilter(watched, event);
}

void InvoiceLivePreview::updateBoxHeight()
{
    m_box->setFixedHeight(previewBoxHeight(window()->height()));
}

void InvoiceLivePreview::setOutputMode(bool on)
{
    m_outputMode = on;
    // Callers can switch the mode as well as the control, so the control's selection is set here
    // to keep both in step.
    m_mode->setSelected(on);
    m_outputRow->setVisible(on);
    updateButtons();
}

void InvoiceLivePreview::updateButtons()
{
    // After a failed build the renderer holds no bytes, so isCurrent() is false and both buttons
    // stay off, just as they do while a newer input is pending.
    const bool enabled = !m_busy && m_renderer->isCurrent();
    m_download->setEnabled(enabled);
    m_print->setEnabled(enabled);
}

// Brings the box in line with the renderer's state. The renderer keeps an error until a later
// build succeeds, so after a failure the error stays visible, without the waiting text, while the
// next input is rendered.
void InvoiceLivePreview::showRendering()
{
    const std::optional<QString> &error = m_renderer->error();
    if (error) {
        m_preparing->hide();
        m_errorText->setText(*error);
        m_error->show();
        m_errorMessage->setMessage(*error);
    } else {
        // Cleared while it is still on screen, so that the same failure later is posted again.
        m_errorMessage->setMessage(QString());
        m_error->hide();
    }
    const bool current = m_renderer->isCurrent();
    // With generation 3 on screen, a request raises the newest generation to 4; the old bytes
    // still exist but are no longer current, so the viewer goes and the waiting text returns.
    if (m_viewer && (!current || m_viewerGeneration != m_renderer->shownGeneration())) {
        // Never the PDF of an older input while a newer one is being rendered.
        delete m_viewer;
        m_viewer = nullptr;
        m_viewerGeneration = -1;
    }
    // An existing viewer of the same generation is kept, so repeated signals do not rebuild it.
    if (!error && current && !m_viewer) {
        m_viewerGeneration = m_renderer->shownGeneration();
        m_viewer = new InvoicePdfViewer(*m_renderer->bytes(), m_box);
        m_viewer->setObjectName(QStringLiteral("invoice-live-%1-%2").arg(m_panelNumber).arg(m_viewerGeneration));
        m_boxLayout->addWidget(m_viewer);
    }
    m_preparing->setVisible(!error && !m_viewer);
}

void InvoiceLivePreview::rebuildQrBlock()
{
    // Every keystroke hands a new document: a block of the same form only takes its texts.
    if (m_qrBlock && m_document) {
        // The block is either the preview itself, for a message, or a section wrapping it, for a
        // code, hence the cast first and the child search second.
        auto *shown = qobject_cast<InvoicePaymentQrPreview *>(m_qrBlock);
        if (!shown)
            shown = m_qrBlock->findChild<InvoicePaymentQrPreview *>();
        if (shown && shown->showDocument(*m_document))
            return;
    }
    // Reached when there is no block yet, no document, or a change of form that showDocument
    // refused.
    delete m_qrBlock;
    m_qrBlock = nullptr;
    if (!m_document)
        return;
    const InvoicePaymentQr qr = InvoicePaymentQr::fromDocument(*m_document);
    // A message stands open in the panel, while a code goes into a collapsible section. With
    // neither, m_qrBlock stays null and nothing is added.
    if (qr.message) {
        m_qrBlock = new InvoicePaymentQrPreview(*m_document);
    } else if (qr.payload) {
        auto *section = new forms::CollapsibleSection(QStringLiteral("QR podaci za plaćanje"),
                                                      new InvoicePaymentQrPreview(*m_document));
        section->setObjectName(QStringLiteral("invoiceLivePreview-qrSection"));
        m_qrBlock = section;
    }
    if (m_qrBlock)
        m_qrLayout->addWidget(m_qrBlock);
}

QCoro::Task<> InvoiceLivePreview::download()
{
    co_await deliver(false);
}

QCoro::Task<> InvoiceLivePreview::print()
{
    co_await deliver(true);
}

// Shared path of download and print. The conditions are checked here as well as on the buttons,
// because both coroutines are public and can be called directly.
QCoro::Task<> InvoiceLivePreview::deliver(bool toPrinter)
{
    if (m_busy || !m_renderer->isCurrent() || !m_document)
        co_return;
    auto *container = app::providers::ProviderScope::containerOf(this);
    if (!container)
        co_return;
    // The panel may be destroyed while the output is awaited; this pointer tells the code after
    // the await whether members may still be touched.
    QPointer<InvoiceLivePreview> self(this);
    m_busy = true;
    updateButtons();
    // Bytes and file name are taken before the await, so a document set meanwhile cannot change
    // what is being delivered.
    const QByteArray bytes = *m_renderer->bytes();
    const QString fileName = m_document->pdfFileName();
    std::exception_ptr failure;
    try {
        // The gateway is read inside the try, so a failure to obtain it is reported like a failed
        // download.
        const PdfActions actions(container->read(app::pdfOutputGatewayProvider));
        if (toPrinter)
            co_await actions.printPdf(bytes, fileName);
        else
            co_await actions.download(bytes, fileName);
    } catch (...) {
        // C++ does not allow co_await inside a handler, and the panel's survival must be checked
        // first, so the exception is kept and reported below.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        forms::ActionFeedbackMessenger::of(this).showSnackBar(
            {QStringLiteral("PDF: ") + userFacingText(failure, QStringLiteral("PDF nije dostupan. Pokušajte ponovo."))},
            forms::FeedbackKind::Error);
    }
    // Cleared after success and failure alike; otherwise the buttons would stay disabled for good.
    m_busy = false;
    updateButtons();
}

} // namespace korvik::invoices
