#pragma once

#include "features/invoices/presentation/preview/invoice_live_preview_renderer.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace korvik::design {
class TrevaloSegmentedControl;
}

namespace korvik::forms {
class ActionFeedbackMessage;
}

namespace korvik::invoices {

class InvoicePdfViewer;

// The live PDF preview of a document: the PDF as it would be issued, rendered again shortly
// after every new input (InvoiceLivePreviewRenderer), with "Preuzmi PDF" and "Štampaj" for
// exactly the PDF shown, and the payment QR block under it. Inputs compare by identity:
// every new value object is a new rendering, even with the same content. The editor and the
// invoice settings page place the same panel beside their forms. Download and print go to
// the PDF output gateway of the nearest provider scope.
class InvoiceLivePreview : public QWidget
{
    Q_OBJECT

public:
    using Builder = InvoiceLivePreviewRenderer::Builder;

    static constexpr int boxHeightMargin = 220;
    static constexpr int minBoxHeight = 420;
    static constexpr int maxBoxHeight = 900;
    // The window's height less 220, kept within 420..900.
    static int previewBoxHeight(int screenHeight);
    static QString preparingText();

    explicit InvoiceLivePreview(Builder builder = {}, QWidget *parent = nullptr);

    void setDocument(std::shared_ptr<const InvoiceDocumentData> document);
    const std::shared_ptr<const InvoiceDocumentData> &document() const { return m_document; }

    bool outputMode() const { return m_outputMode; }
    void setOutputMode(bool on);
    bool isBusy() const { return m_busy; }

    InvoiceLivePreviewRenderer *renderer() const { return m_renderer; }
    QPushButton *downloadButton() const { return m_download; }
    QPushButton *printButton() const { return m_print; }
    QWidget *box() const { return m_box; }
    // The viewer of the PDF shown, or null while the box shows the wait or the error.
    InvoicePdfViewer *viewer() const { return m_viewer; }
    QLabel *preparingLabel() const { return m_preparing; }
    QLabel *errorLabel() const { return m_errorText; }
    // The QR block under the box (InvoicePaymentQrPreview, directly or in its section), or null.
    QWidget *qrBlock() const { return m_qrBlock; }

    // "Preuzmi PDF" and "Štampaj": only for the bytes of the newest input, one at a time.
    QCoro::Task<> download();
    QCoro::Task<> print();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<> deliver(bool toPrinter);
    void showRendering();
    void updateButtons();
    void updateBoxHeight();
    void rebuildQrBlock();

    const int m_panelNumber;
    InvoiceLivePreviewRenderer *m_renderer;
    std::shared_ptr<const InvoiceDocumentData> m_document;
    bool m_shownOnce = false;
    bool m_outputMode = false;
    bool m_busy = false;
    QPointer<QWidget> m_watchedWindow;

    design::TrevaloSegmentedControl *m_mode = nullptr;
    QWidget *m_outputRow = nullptr;
    QPushButton *m_download = nullptr;
    QPushButton *m_print = nullptr;
    QWidget *m_box = nullptr;
    QVBoxLayout *m_boxLayout = nullptr;
    QLabel *m_preparing = nullptr;
    QWidget *m_error = nullptr;
    QLabel *m_errorText = nullptr;
    forms::ActionFeedbackMessage *m_errorMessage = nullptr;
    InvoicePdfViewer *m_viewer = nullptr;
    int m_viewerGeneration = -1;
    QVBoxLayout *m_qrLayout = nullptr;
    QWidget *m_qrBlock = nullptr;
};

} // namespace korvik::invoices
