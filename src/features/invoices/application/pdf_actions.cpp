#include "features/invoices/application/pdf_actions.h"

#include "core/files/pdf_output_gateway.h"
#include "features/invoices/domain/invoice_pdf_files.h"

#include <QLoggingCategory>

#include <exception>

namespace korvik::invoices {

namespace {

Q_LOGGING_CATEGORY(lc, "korvik.invoices.pdf_actions")

// The delivery's own failure as the action's text; the cause is logged by its kind only,
// never with the path or the document.
[[noreturn]] void failWith(const std::exception_ptr &cause, const QString &text)
{
    try {
        std::rethrow_exception(cause);
    } catch (const PdfExportException &) {
        throw;
    } catch (const Error &error) {
        qCWarning(lc) << "PDF delivery failed:" << error.kind();
    } catch (...) {
        qCWarning(lc) << "PDF delivery failed with a foreign exception";
    }
    throw PdfExportException(text);
}

// Awaits a delivery that is already under way, keeping its gateway alive; its failure
// becomes `text`.
QCoro::Task<> delivered(std::shared_ptr<files::PdfOutputGateway> gateway, QCoro::Task<> delivery, QString text)
{
    Q_UNUSED(gateway)
    std::exception_ptr failure;
    try {
        co_await delivery;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        failWith(failure, text);
}

} // namespace

PdfActions::PdfActions(std::shared_ptr<files::PdfOutputGateway> gateway) : m_gateway(std::move(gateway)) {}

QCoro::Task<QString> PdfActions::download(QByteArray bytes, QString fileName) const
{
    ensureValidPdf(bytes);
    // A copy: the task may outlive this object.
    const std::shared_ptr<files::PdfOutputGateway> gateway = m_gateway;
    std::optional<QString> path;
    std::exception_ptr failure;
    try {
        path = co_await gateway->download(std::move(bytes), normalizePdfFileName(fileName));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        failWith(failure, QStringLiteral("PDF fajl nije sačuvan."));
    if (!path)
        throw PdfExportException(QStringLiteral("Čuvanje PDF-a je otkazano."));
    co_return *path;
}

QCoro::Task<> PdfActions::printPdf(QByteArray bytes, QString fileName) const
{
    ensureValidPdf(bytes);
    co_await delivered(m_gateway, m_gateway->print(std::move(bytes), normalizePdfFileName(fileName)),
                       QStringLiteral("PDF nije moguće odštampati."));
}

QCoro::Task<> PdfActions::share(QByteArray bytes, QString fileName) const
{
    ensureValidPdf(bytes);
    co_await delivered(m_gateway, m_gateway->share(std::move(bytes), normalizePdfFileName(fileName)),
                       QStringLiteral("Deljenje PDF-a nije uspelo."));
}

} // namespace korvik::invoices
