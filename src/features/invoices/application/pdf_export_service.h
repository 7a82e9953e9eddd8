#pragma once

#include "features/invoices/application/pdf_actions.h"
#include "features/invoices/domain/invoice_outcomes.h"

#include <QByteArray>
#include <QtGlobal>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace korvik::files {
class PdfOutputGateway;
}

namespace korvik::kpo {
struct KpoBook;
}

namespace korvik::invoices {

class InvoiceRepository;
struct InvoiceDetails;

// Builds the PDF of a stored document or of the turnover book and delivers it. Made with the
// invoice repository, the output gateway, the invoice PDF builder (InvoicePdfDocument::build)
// and the turnover book's builder (KpoPdfDocument::build). Keep the service alive while a
// task of it runs (the object graph holds it).
class PdfExportService
{
public:
    using InvoicePdfBuilder = std::function<QCoro::Task<QByteArray>(InvoiceDetails details)>;
    using KpoPdfBuilder = std::function<QCoro::Task<QByteArray>(kpo::KpoBook book)>;

    PdfExportService(std::shared_ptr<InvoiceRepository> repository, std::shared_ptr<files::PdfOutputGateway> gateway,
                     InvoicePdfBuilder invoiceBuilder, KpoPdfBuilder kpoBuilder);

    // The document's PDF under its file name (title, "_", number label). Two attempts, each
    // checked with ensureValidPdf; fails with PdfExportException "Dokument nije pronađen."
    // for a document that is gone, and with the second attempt's failure.
    QCoro::Task<GeneratedPdfDocument> buildInvoice(qint64 invoiceId) const;
    // buildInvoice, then the delivery by PdfActions: the save dialog, the print dialog or
    // the share. Returns the generated document.
    QCoro::Task<GeneratedPdfDocument> exportInvoice(qint64 invoiceId, PdfExportAction action) const;
    // The PDF of the book as given (its rows, numbers and company lines) under
    // "KPO_<year>.pdf", "_" and the filter's code before ".pdf" for a filtered book; two
    // attempts, each checked with ensureValidPdf; then delivered as exportInvoice does.
    QCoro::Task<GeneratedPdfDocument> exportKpo(kpo::KpoBook book, PdfExportAction action) const;

private:
    std::shared_ptr<InvoiceRepository> m_repository;
    std::shared_ptr<files::PdfOutputGateway> m_gateway;
    InvoicePdfBuilder m_invoiceBuilder;
    KpoPdfBuilder m_kpoBuilder;
};

} // namespace korvik::invoices
