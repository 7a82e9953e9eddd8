/*
 * Shows how much room is left under the turnover limits, with error lines for an excess and a busy
 * bar while an answer is pending. setInputs stores the newest content and starts the run()
 * coroutine if it is idle; run() awaits the evaluate callback and passes the outcome to showResult
 * or showFailure. m_wanted and m_evaluated steer the loop: it repeats until the newest inputs are
 * the ones last sent off, and an answer that was overtaken is dropped.
 */
#include "features/invoices/presentation/editor/invoice_limit_preview.h"

#include "app/design/design_label.h"
#include "app/design/measured_label.h"
#include "app/hooks/task_runner.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

namespace korvik::invoices {

namespace {

constexpr int kProgressHeight = 3;

// The label has no parent yet; the constructor's addWidget calls hand it over to the preview.
design::DesignLabel *errorLine(const QString &key)
{
    auto *label = new design::DesignLabel(QString(), 0);
    label->setObjectName(key);
    label->setInk([](const design::DesignColors &colors) { return colors.error; });
    label->hide();
    return label;
}

// Only what changed: a new text, or a line shown or hidden, asks for a relayout.
template <typename Label> void showLine(Label *label, const std::optional<QString> &text)
{
    // An absent text leaves the old one in the hidden label, so shownLines has to go by the hidden
    // state and not by the text.
    if (text && label->text() != *text)
        label->setText(*text);
    label->setVisible(text.has_value());
}

} // namespace

InvoiceLimitPreview::InvoiceLimitPreview(Evaluate evaluate, QWidget *parent)
    : QWidget(parent), m_evaluate(std::move(evaluate)), m_progress(new QProgressBar),
      m_remaining(new design::MeasuredLabel),
      m_annualExcess(errorLine(QStringLiteral("invoiceLimitPreviewAnnualExcess"))),
      m_rollingExcess(errorLine(QStringLiteral("invoiceLimitPreviewRollingExcess"))), m_unavailable(new QLabel)
{
    setObjectName(QStringLiteral("invoiceLimitPreview"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_progress->setObjectName(QStringLiteral("invoiceLimitPreviewProgress"));
    // A range of 0 to 0 turns the bar into a busy indicator, since an evaluation reports no
    // progress.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(kProgressHeight);
    m_progress->hide();
    m_remaining->setObjectName(QStringLiteral("invoiceLimitPreviewRemaining"));
    m_remaining->setWordWrap(true);
    m_remaining->hide();
    m_unavailable->setObjectName(QStringLiteral("invoiceLimitPreviewUnavailable"));
    m_unavailable->setText(QStringLiteral("Provera limita trenutno nije dostupna."));
    m_unavailable->setWordWrap(true);
    m_unavailable->hide();
    column->addWidget(m_progress);
    column->addWidget(m_remaining);
    column->addWidget(m_annualExcess);
    column->addWidget(m_rollingExcess);
    column->addWidget(m_unavailable);
}

void InvoiceLimitPreview::setInputs(const InvoiceContent &content, std::optional<qint64> invoiceId)
{
    const InvoiceLimitInputs inputs = InvoiceLimitInputs::of(content, invoiceId);
    // Only the reduced inputs are compared, so an edit that does not touch them also leaves
    // m_content at its earlier value.
    if (m_wanted && *m_wanted == inputs)
        return;
    m_content = content;
    m_invoiceId = invoiceId;
    m_wanted = inputs;
    // run() sets m_running before it first suspends, so a call made during an evaluation only
    // replaces the wanted inputs and the loop picks them up.
    if (!m_running)
        app::startTask(run());
    // An evaluation that answered at once has shown its result already: the old lines go
    // and the bar shows only while one is still running, so typing does not flicker them.
    if (m_running) {
        clearLines();
        m_progress->show();
    }
}

QStringList InvoiceLimitPreview::shownLines() const
{
    QStringList lines;
    // isHidden asks about the line itself; isVisible would also be false while a parent is not on
    // screen.
    if (!m_remaining->isHidden())
        lines << m_remaining->text();
    if (!m_annualExcess->isHidden())
        lines << m_annualExcess->text();
    if (!m_rollingExcess->isHidden())
        lines << m_rollingExcess->text();
    if (!m_unavailable->isHidden())
        lines << m_unavailable->text();
    return lines;
}

QCoro::Task<> InvoiceLimitPreview::run()
{
    QPointer<InvoiceLimitPreview> self(this);
    m_running = true;
    // One evaluation at a time; inputs that changed while it ran get one more, with their
    // newest value, so a burst of keystrokes never queues reads ahead of a save.
    while (m_wanted && m_wanted != m_evaluated) {
        // Snapshots for this pass: setInputs may replace the members while the evaluation is
        // suspended.
        const InvoiceLimitInputs inputs = *m_wanted;
        InvoiceContent content = *m_content;
        const std::optional<qint64> invoiceId = m_invoiceId;
        // Set before the wait and kept on failure, so a failed evaluation ends the loop instead of
        // repeating with the same inputs.
        m_evaluated = inputs;
        // This copy keeps the callable and its captures alive if the widget is destroyed during
        // the wait.
        const Evaluate evaluate = m_evaluate;
        std::optional<InvoiceIssueLimitCheck> check;
        bool failed = false;
        try {
            check = co_await evaluate(std::move(content), invoiceId);
        } catch (...) {
            failed = true;
        }
        if (!self)
            co_return;
        // If B and then C arrive while A runs, A's answer is dropped here and the next pass
        // evaluates C, never B. If the inputs went from A to B and back to A, the answer still
        // fits and is shown.
        if (m_wanted != inputs)
            continue;
        if (failed)
            showFailure();
        else
            showResult(*check, inputs);
    }
    m_running = false;
}

void InvoiceLimitPreview::clearLines()
{
    m_remaining->hide();
    m_annualExcess->hide();
    m_rollingExcess->hide();
    m_unavailable->hide();
}

void InvoiceLimitPreview::showResult(const InvoiceIssueLimitCheck &check, const InvoiceLimitInputs &inputs)
{
    const InvoiceLimitPreviewText text =
        invoiceLimitPreviewText(check, inputs.includeInAnnualLimit, inputs.includeInRollingLimit);
    m_progress->hide();
    m_unavailable->hide();
    showLine(m_remaining, text.remaining);
    showLine(m_annualExcess, text.annualExcess);
    showLine(m_rollingExcess, text.rollingExcess);
    emit settled();
}

void InvoiceLimitPreview::showFailure()
{
    m_progress->hide();
    clearLines();
    m_unavailable->show();
    emit settled();
}

} // namespace korvik::invoices
