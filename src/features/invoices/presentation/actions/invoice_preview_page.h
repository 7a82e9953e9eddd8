#pragma once

// openInvoicePreview: the page "Pregled PDF-a" with the document that the invoice PDF writer
// builds from the render data, its pages only (no toolbar of its own). Completes when the page
// is closed. Also used by the editor.

#include "features/invoices/application/invoice_document_data.h"

#include <QCoro/QCoroTask>

class QWidget;

namespace korvik::invoices {

QCoro::Task<> openInvoicePreview(QWidget *context, InvoiceDocumentData data);

// The page itself, for PDF bytes already built ("Originalni SEF PDF" shows SEF's own).
QWidget *makePdfPreviewPage(const QString &title, const QByteArray &pdfBytes);

} // namespace korvik::invoices
