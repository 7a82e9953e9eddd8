#pragma once

#include "core/documents/pdf_document_builder.h"
#include "core/documents/pdf_theme.h"
#include "features/invoices/application/invoice_document_data.h"
#include "features/invoices/application/invoice_payment_qr.h"
#include "features/invoices/application/invoice_pdf_labels.h"
#include "features/settings/domain/invoice_branding.h"

#include <QByteArray>
#include <QFont>
#include <QList>

namespace korvik::invoices {

// Lays out and writes one invoice PDF: A4 portrait, the header with the logo and the issuer,
// the title with the number, the client and the dates side by side, the item table (its
// heading repeated on every page it runs over), the totals, the payment data with the IPS QR
// code, the notes and the responsible person, "Strana N / M" on every page. The branding's
// fonts and block offsets apply; no text is placed closer than 10 mm to the paper's edge.
// One use per object, on one thread.
class InvoicePdfWriter
{
public:
    InvoicePdfWriter(const InvoiceDocumentData &data, const documents::PdfTheme &theme);

    QByteArray write();
    const QList<documents::PdfTextRecord> &textRecords() const { return m_builder.textRecords(); }
    int pageCount() const { return m_builder.pageCount(); }

private:
    enum class Role { body, strong, label, large };
    static constexpr double blockGapMm = 5;
    static double mm(double millimetres) { return documents::PdfDocumentBuilder::mm(millimetres); }

    QFont font(settings::InvoiceTextSection section, Role role) const;
    documents::PdfTextStyle style(settings::InvoiceTextSection section, Role role,
                                  Qt::Alignment alignment = Qt::AlignLeft) const;
    // The span [left, right] of a block moved by its offset, kept inside the paper less the
    // 10 mm edge and at least a few centimetres wide.
    std::pair<double, double> movedSpan(settings::InvoicePdfBlock block, double left, double right) const;
    void applyVerticalOffset(settings::InvoicePdfBlock block);

    void writeHeader();
    void writeParties();
    void writeItems();
    void writeTotals();
    void writePayment();
    void writeNotes();
    void writeResponsiblePerson();
    void decoratePage(QPainter &painter, int pageIndex, int pageCount) const;

    // A column of label / value rows at [left, left + width) from `top`, the labels
    // `labelWidth` wide; returns its height. Nothing is drawn when `draw` is false.
    double labelledRows(const QList<std::pair<QString, QString>> &rows, settings::InvoiceTextSection section,
                        double left, double width, double labelWidth, double top, bool draw);

    const InvoiceDocumentData &m_data;
    const documents::PdfTheme &m_theme;
    const InvoicePdfLabels &m_labels;
    settings::InvoiceBranding m_branding;
    InvoicePaymentQr m_qr;
    documents::PdfDocumentBuilder m_builder;
    QRectF m_safe;
};

} // namespace korvik::invoices
