#pragma once

#include "core/documents/pdf_text.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <utility>

namespace korvik::invoices {

struct InvoiceDocumentData;
struct InvoiceDocumentLine;
struct InvoicePdfLabels;

// The texts the invoice PDF prints, decided apart from where they go.

// Address, postal code and city, tax and registration numbers, phone and e-mail, one per
// line, leaving out what the document does not have.
QString issuerLines(const InvoiceDocumentData &data, const InvoicePdfLabels &labels);
QString clientLines(const InvoiceDocumentData &data, const InvoicePdfLabels &labels);
// Issue date, supply date (advance received for an advance invoice), due date, place of
// issue and, for a pro-forma, its validity.
QList<std::pair<QString, QString>> detailRows(const InvoiceDocumentData &data, const InvoicePdfLabels &labels);

// Minor units as "1.234,56" (no currency); four decimals for ten-thousandths.
QString amountNumber(qint64 amountMinor);
QString scaledNumber(qint64 value, int decimals);
// The cells of one item: simple documents description and amount, detailed ones description,
// unit, quantity, price, discount and the amount after the item's discount.
QList<QList<documents::PdfTextRun>> itemCells(const InvoiceDocumentLine &line, bool detailed);

} // namespace korvik::invoices
