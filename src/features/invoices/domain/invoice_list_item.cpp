/*
 * Derives an item's label, settlement, status and market anew on each call, so changed fields show
 * at once; a present client market wins even when its code is unrecognised and reads as domestic.
 */
#include "features/invoices/domain/invoice_list_item.h"

#include "features/invoices/domain/invoice_numbering.h"

namespace korvik::invoices {

QString InvoiceListItem::numberLabel() const
{
    return invoices::numberLabel(invoice);
}

InvoiceSettlement InvoiceListItem::settlement() const
{
    return InvoiceSettlement(invoice, advancesPaidMinor, paymentsSumMinor);
}

InvoiceStatus InvoiceListItem::status() const
{
    return InvoiceStatus::fromDatabase(settlement().status());
}

InvoiceMarket InvoiceListItem::market() const
{
    return InvoiceMarket::fromDatabase(clientMarket.value_or(invoice.market));
}

} // namespace korvik::invoices
