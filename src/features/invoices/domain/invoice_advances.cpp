/*
 * Works out the number text that identifies an applied advance and packs it, with the advance's id
 * and applied amount, into a value a document can hold.
 */
#include "features/invoices/domain/invoice_advances.h"

#include "features/invoices/domain/invoice_numbering.h"

namespace korvik::invoices {

QString InvoiceAdvanceReference::number() const
{
    if (advance.displayNumber)
        return *advance.displayNumber;
    // Both parts must be set; a number without a year falls through to the label.
    if (advance.invoiceNumber && advance.invoiceYear)
        return QStringLiteral("AR-") + QString::number(*advance.invoiceNumber) + QLatin1Char('/') +
               QString::number(*advance.invoiceYear);
    return numberLabel(advance);
}

InvoiceDocumentAdvance InvoiceDocumentAdvance::fromReference(const InvoiceAdvanceReference &reference)
{
    return {reference.advance.id, reference.number(), reference.allocation.appliedAmountMinor};
}

} // namespace korvik::invoices
