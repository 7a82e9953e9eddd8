#pragma once

// InvoiceLimitPreview: what is left under the turnover limits after this document, under the
// total.
//
//   auto *preview = new InvoiceLimitPreview(
//       [service](InvoiceContent content, std::optional<qint64> id) {
//           return service->evaluateIssueLimits(std::move(content), id);
//       },
//       parent);
//   preview->setInputs(state.content(), state.invoiceId());  // on every refresh
//
// The first setInputs starts an evaluation; later ones start one only when the issue day,
// the RSD accounting amount, the two limit flags or the document id changed. At most one
// evaluation runs at a time: inputs that change meanwhile are evaluated once, with their
// newest value, after it ends, and only the newest inputs' result is shown (a thin progress
// bar until then). Keyed "invoiceLimitPreview"; its lines "invoiceLimitPreviewRemaining",
// "invoiceLimitPreviewAnnualExcess", "invoiceLimitPreviewRollingExcess",
// "invoiceLimitPreviewUnavailable", the bar "invoiceLimitPreviewProgress".

#include "features/invoices/application/invoice_limit_decision.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QProgressBar;

namespace korvik::design {
class DesignLabel;
}

namespace korvik::invoices {

class InvoiceLimitPreview : public QWidget
{
    Q_OBJECT

public:
    using Evaluate = std::function<QCoro::Task<InvoiceIssueLimitCheck>(InvoiceContent, std::optional<qint64>)>;

    explicit InvoiceLimitPreview(Evaluate evaluate, QWidget *parent = nullptr);

    void setInputs(const InvoiceContent &content, std::optional<qint64> invoiceId);

    bool isEvaluating() const { return m_running; }
    // The lines on screen, in order (empty while evaluating or when nothing applies).
    QStringList shownLines() const;

signals:
    // After every result or failure that was shown (for tests and screenshots).
    void settled();

private:
    QCoro::Task<> run();
    void showResult(const InvoiceIssueLimitCheck &check, const InvoiceLimitInputs &inputs);
    void showFailure();
    void clearLines();

    Evaluate m_evaluate;
    std::optional<InvoiceContent> m_content;
    std::optional<qint64> m_invoiceId;
    // The newest inputs, and those of the result on screen (or of the running evaluation).
    std::optional<InvoiceLimitInputs> m_wanted;
    std::optional<InvoiceLimitInputs> m_evaluated;
    bool m_running = false;

    QProgressBar *m_progress;
    QLabel *m_remaining;
    design::DesignLabel *m_annualExcess;
    design::DesignLabel *m_rollingExcess;
    QLabel *m_unavailable;
};

} // namespace korvik::invoices
