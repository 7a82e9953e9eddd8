#include "features/invoices/application/invoice_pdf_document.h"

#include "core/documents/pdf_engine_thread.h"
#include "core/documents/pdf_theme.h"
#include "core/files/worker_task.h"
#include "features/invoices/application/invoice_pdf_writer.h"
#include "features/invoices/domain/invoice_details.h"
#include "features/invoices/domain/invoice_pdf_files.h"

#include <QLoggingCategory>

namespace korvik::invoices {

namespace {

Q_LOGGING_CATEGORY(lc, "korvik.invoices.pdf")

} // namespace

InvoicePdfDocument::Written InvoicePdfDocument::write(const InvoiceDocumentData &data)
{
    try {
        const documents::PdfTheme theme = documents::loadPdfTheme();
        InvoicePdfWriter writer(data, theme);
        Written written;
        written.bytes = writer.write();
        written.texts = writer.textRecords();
        written.pageCount = writer.pageCount();
        return written;
    } catch (const PdfExportException &) {
        throw;
    } catch (const Error &error) {
        qCWarning(lc) << "invoice PDF failed:" << error.kind();
        if (error.isUserText())
            throw PdfExportException(error.message());
        throw PdfExportException(QStringLiteral("PDF dokument nije moguće napraviti."));
    } catch (const std::exception &) {
        qCWarning(lc) << "invoice PDF failed with a foreign exception";
        throw PdfExportException(QStringLiteral("PDF dokument nije moguće napraviti."));
    }
}

QCoro::Task<QByteArray> InvoicePdfDocument::buildData(InvoiceDocumentData data)
{
    // Bound to a name first: this compiler destroys a by-value capture written inside a
    // co_await expression twice.
    auto work = [data = std::move(data)] { return write(data).bytes; };
    co_return co_await files::runOnWorkerThread(std::move(work), &documents::pdfEngineThread());
}

QCoro::Task<QByteArray> InvoicePdfDocument::build(InvoiceDetails details)
{
    co_return co_await buildData(InvoiceDocumentData::fromDetails(details));
}

} // namespace korvik::invoices
