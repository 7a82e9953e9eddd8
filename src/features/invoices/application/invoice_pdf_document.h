#pragma once

#include "core/documents/pdf_document_builder.h"
#include "features/invoices/application/invoice_document_data.h"

#include <QByteArray>
#include <QList>

#include <QCoro/QCoroTask>

namespace korvik::invoices {

struct InvoiceDetails;

// The invoice PDF: one writer for the editor's preview, the export, the e-mail and SEF.
class InvoicePdfDocument
{
public:
    // What writing one document gave: the PDF, the text blocks it placed and its pages.
    struct Written
    {
        QByteArray bytes;
        QList<documents::PdfTextRecord> texts;
        int pageCount = 0;
    };

    // Lays the document out and writes it on the calling thread, with the PDF theme
    // (loadPdfTheme). Throws PdfExportException with a Serbian text when it cannot.
    static Written write(const InvoiceDocumentData &data);

    // The PDF bytes, written on the PDF engine's own worker thread.
    static QCoro::Task<QByteArray> buildData(InvoiceDocumentData data);
    // buildData of InvoiceDocumentData::fromDetails.
    static QCoro::Task<QByteArray> build(InvoiceDetails details);
};

} // namespace korvik::invoices
