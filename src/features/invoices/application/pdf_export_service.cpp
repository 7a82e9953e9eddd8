/*
 * Builds the PDF of an invoice or a turnover book with a supplied builder and hands it to the
 * chosen output. Both exports work out the file name, build through buildChecked, which validates
 * and retries, and then deliver through PdfActions. Only building is repeated; delivery runs once,
 * so a failed print or share is not sent again. The finished document is returned after delivery
 * succeeds, and a failure in either stage leaves as an exception instead.
 */
#include "features/invoices/application/pdf_export_service.h"

#include "features/invoices/application/invoice_document_data.h"
#include "features/invoices/data/invoice_repository.h"
#include "features/invoices/domain/invoice_pdf_files.h"
#include "features/kpo/domain/kpo_book.h"
#include "features/kpo/domain/kpo_company_lines.h"

#include <QLoggingCategory>

#include <QCoro/QCoroFuture>

#include <exception>

namespace korvik::invoices {

namespace {

Q_LOGGING_CATEGORY(lc, "korvik.invoices.pdf_export")

constexpr int kBuildAttempts = 2;

// A writer that fails once (a font still being registered, a worker that was stopped) gets
// one more try; what comes back must be a whole PDF either way.
QCoro::Task<QByteArray> buildChecked(std::function<QCoro::Task<QByteArray>()> attemptBuild, QString what)
{
    // Holds the latest failure only: if both attempts fail, the second one decides the text the
    // user sees.
    std::exception_ptr failure;
    for (int attempt = 1; attempt <= kBuildAttempts; ++attempt) {
        try {
            QByteArray bytes = co_await attemptBuild();
            // Inside the try, so output that is not a valid PDF counts as a failed attempt and is
            // built again.
            ensureValidPdf(bytes);
            co_return bytes;
        } catch (...) {
            failure = std::current_exception();
        }
        qCWarning(lc) << what << "PDF attempt" << attempt << "of" << kBuildAttempts << "failed";
    }
    try {
        // Rethrown to sort the failure by type: a PdfExportException passes unchanged, an error
        // with user text keeps that text, and the rest falls through to the general message below.
        std::rethrow_exception(failure);
    } catch (const PdfExportException &) {
        throw;
    } catch (const Error &error) {
        if (error.isUserText())
            throw PdfExportException(error.message());
    } catch (...) {
    }
    throw PdfExportException(QStringLiteral("PDF dokument nije moguće napraviti."));
}

QCoro::Task<> deliver(std::shared_ptr<files::PdfOutputGateway> gateway, GeneratedPdfDocument document,
                      PdfExportAction action)
{
    const PdfActions actions(gateway);
    switch (action) {
    case PdfExportAction::download:
        // The saved path is not passed on. A closed save dialog arrives here as an exception, so
        // the export then fails and returns no document.
        co_await actions.download(document.bytes, document.fileName);
        break;
    case PdfExportAction::print:
        co_await actions.printPdf(document.bytes, document.fileName);
        break;
    case PdfExportAction::share:
        co_await actions.share(document.bytes, document.fileName);
        break;
    }
}

} // namespace

PdfExportService::PdfExportService(std::shared_ptr<InvoiceRepository> repository,
                                   std::shared_ptr<files::PdfOutputGateway> gateway, InvoicePdfBuilder invoiceBuilder,
                                   KpoPdfBuilder kpoBuilder)
    : m_repository(std::move(repository)), m_gateway(std::move(gateway)), m_invoiceBuilder(std::move(invoiceBuilder)),
      m_kpoBuilder(std::move(kpoBuilder))
{
}

QCoro::Task<GeneratedPdfDocument> PdfExportService::buildInvoice(qint64 invoiceId) const
{
    // Repository and builder are copied before the first co_await, so the rest of the task does
    // not need this object to be alive.
    const std::shared_ptr<InvoiceRepository> repository = m_repository;
    const InvoicePdfBuilder builder = m_invoiceBuilder;
    const std::optional<InvoiceDetails> details = co_await repository->getDetails(invoiceId);
    if (!details)
        throw PdfExportException(QStringLiteral("Dokument nije pronađen."));
    const QString fileName = InvoiceDocumentData::fromDetails(*details).pdfFileName();

    // Holds its own copy of the details, so a second attempt starts from the same data without
    // another read from the repository.
    auto attempt = [builder, details = *details]() { return builder(details); };
    // Awaited into a named value: this compiler destroys an aggregate twice whose initialiser
    // holds the co_await.
    QByteArray bytes = co_await buildChecked(std::move(attempt), QStringLiteral("invoice"));
    co_return GeneratedPdfDocument{std::move(bytes), fileName};
}

QCoro::Task<GeneratedPdfDocument> PdfExportService::exportInvoice(qint64 invoiceId, PdfExportAction action) const
{
    // Taken before waiting for the build, because the service may be gone by the time delivery
    // starts.
    const std::shared_ptr<files::PdfOutputGateway> gateway = m_gateway;
    GeneratedPdfDocument document = co_await buildInvoice(invoiceId);
    co_await deliver(gateway, document, action);
    co_return document;
}

QCoro::Task<GeneratedPdfDocument> PdfExportService::exportKpo(kpo::KpoBook book, PdfExportAction action) const
{
    const std::shared_ptr<files::PdfOutputGateway> gateway = m_gateway;
    const KpoPdfBuilder builder = m_kpoBuilder;
    // The name must be worked out before the next line moves the book into the closure.
    const QString fileName = kpo::kpoPdfFileName(book);
    auto attempt = [builder, book = std::move(book)]() { return builder(book); };
    QByteArray bytes = co_await buildChecked(std::move(attempt), QStringLiteral("KPO"));
    GeneratedPdfDocument document{std::move(bytes), fileName};
    // The document is passed by value and is still whole for the return; copying its QByteArray
    // shares the bytes and does not duplicate them.
    co_await deliver(gateway, document, action);
    co_return document;
}

} // namespace korvik::invoices
