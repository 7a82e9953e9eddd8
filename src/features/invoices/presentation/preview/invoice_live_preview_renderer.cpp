/*
 * Turns a stream of document inputs into at most one current PDF or error. A request restarts the
 * delay timer, whose timeout starts a build or marks it as waiting. The build's end stores or
 * drops the result and then starts the waiting one.
 */
#include "features/invoices/presentation/preview/invoice_live_preview_renderer.h"

#include "app/hooks/task_runner.h"
#include "features/invoices/application/invoice_pdf_document.h"

#include <QPointer>

namespace korvik::invoices {

QString InvoiceLivePreviewRenderer::failureText()
{
    return QStringLiteral("Pregled PDF-a nije dostupan. Proverite podatke fakture.");
}

InvoiceLivePreviewRenderer::InvoiceLivePreviewRenderer(Builder builder, QObject *parent)
    : QObject(parent), m_builder(builder ? std::move(builder) : Builder(&InvoicePdfDocument::buildData))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(delayMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // One build at a time: the newest input is built as soon as the running one ends.
        if (m_building)
            m_waiting = true;
        else
            startBuild();
    });
}

void InvoiceLivePreviewRenderer::request(std::shared_ptr<const InvoiceDocumentData> input)
{
    // Requests at 0, 100 and 200 ms lead to one build at about 450 ms. The waiting mark is cleared
    // too, as the newest input has to serve its own delay.
    m_timer.stop();
    m_waiting = false;
    ++m_generation;
    m_input = std::move(input);
    m_timer.start();
    Q_EMIT changed();
}

void InvoiceLivePreviewRenderer::startBuild()
{
    if (!m_input)
        return;
    m_building = true;
    ++m_buildsStarted;
    // The build gets its own input and generation, so later requests do not alter it.
    app::startTask(build(m_input, m_generation));
}

QCoro::Task<> InvoiceLivePreviewRenderer::build(std::shared_ptr<const InvoiceDocumentData> input, int generation)
{
    QPointer<InvoiceLivePreviewRenderer> self(this);
    std::optional<QByteArray> bytes;
    try {
        bytes = co_await m_builder(*input);
    } catch (...) {
        // Whatever the builder throws becomes an empty result, shown as the general failure text.
        bytes.reset();
    }
    if (!self)
        co_return;
    m_building = false;
    // An older generation's result is dropped: a newer input is on its way.
    if (generation == m_generation) {
        if (bytes) {
            m_bytes = std::move(bytes);
            m_shownGeneration = generation;
            m_error.reset();
        } else {
            m_bytes.reset();
            m_error = failureText();
        }
    }
    // A waiting mark means a newer request exists, so the result just finished was dropped above.
    if (m_waiting) {
        m_waiting = false;
        startBuild();
    }
    Q_EMIT changed();
}

} // namespace korvik::invoices
