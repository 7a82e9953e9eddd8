#pragma once

// InvoiceEmailDialog: prepares the e-mail of a document with its PDF, hands it to the system's
// e-mail program and, when the hand-off does not end with a message carrying the PDF, explains
// what happened and offers to save the PDF, open the folder of the kept copy or copy its path.
//
//   const std::optional<QString> text = co_await showInvoiceEmailDialog(screen, load, gateway, output);
//
// The dialog is keyed "invoiceEmailDialog"; a tap beside it never closes it, and while it is
// busy neither does Escape. Its closing text (if any) is for the caller's notice: an error when
// it begins with "PDF fakture nije", information otherwise.

#include "features/invoices/application/invoice_email_gateway.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QProgressBar;
class QScrollArea;
class QPushButton;
class QToolButton;

namespace korvik::files {
class PdfOutputGateway;
}

namespace korvik::forms {
class ActionFeedbackMessage;
}

namespace korvik::invoices {

using InvoiceEmailMessageLoader = std::function<QCoro::Task<InvoiceEmailMessage>()>;

// Opens the dialog on the page stack of `context`; completes with its closing text.
QCoro::Task<std::optional<QString>> showInvoiceEmailDialog(QWidget *context, InvoiceEmailMessageLoader loadMessage,
                                                           std::shared_ptr<InvoiceEmailGateway> emailGateway,
                                                           std::shared_ptr<files::PdfOutputGateway> pdfOutput);

// The explanation shown once the hand-off did not end the dialog.
QString invoiceEmailExplanation(const std::optional<InvoiceEmailOutcome> &outcome,
                                const std::optional<QString> &attachmentPath, bool hasError);

class InvoiceEmailDialog : public QFrame
{
    Q_OBJECT

public:
    InvoiceEmailDialog(InvoiceEmailMessageLoader loadMessage, std::shared_ptr<InvoiceEmailGateway> emailGateway,
                       std::shared_ptr<files::PdfOutputGateway> pdfOutput, QWidget *parent = nullptr);
    ~InvoiceEmailDialog() override;

    bool isBusy() const { return m_busy; }
    // Begins the preparation (once; the dialog starts it after its first frame).
    void start();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> prepare();
    QCoro::Task<> savePdf();
    void openFolder();
    void copyPath();
    void finish(std::optional<QString> text);
    void refresh();

    InvoiceEmailMessageLoader m_loadMessage;
    std::shared_ptr<InvoiceEmailGateway> m_emailGateway;
    std::shared_ptr<files::PdfOutputGateway> m_pdfOutput;

    std::optional<InvoiceEmailMessage> m_message;
    std::optional<InvoiceEmailOutcome> m_outcome;
    std::optional<QString> m_attachmentPath;
    bool m_busy = true;
    bool m_started = false;
    bool m_finished = false;
    QString m_progressText;
    std::optional<QString> m_errorText;

    QProgressBar *m_progress = nullptr;
    QScrollArea *m_scroll = nullptr;
    QLabel *m_progressLabel = nullptr;
    QLabel *m_explanation = nullptr;
    QLabel *m_fileName = nullptr;
    QLabel *m_path = nullptr;
    QPushButton *m_openFolder = nullptr;
    QToolButton *m_copyPath = nullptr;
    forms::ActionFeedbackMessage *m_error = nullptr;
    QPushButton *m_close = nullptr;
    QPushButton *m_save = nullptr;
};

} // namespace korvik::invoices
