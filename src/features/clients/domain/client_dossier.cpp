/*
 * Sums up a client's collection figures in one pass over the invoice items, counting active ones
 * and ageing the oldest with a balance.
 */
#include "features/clients/domain/client_dossier.h"

#include "features/invoices/domain/calendar_days.h"
#include "features/invoices/domain/invoice_due.h"
#include "features/invoices/domain/money_math.h"

namespace korvik::clients {

using invoices::InvoiceListItem;
using invoices::InvoiceSettlement;

ClientDossier::ClientDossier(const QList<InvoiceListItem> &items, QDate date)
{
    const InvoiceListItem *oldest = nullptr;
    for (const InvoiceListItem &item : items) {
        const InvoiceSettlement settlement = item.settlement();
        if (!settlement.active())
            continue;
        ++m_invoiceCount;
        // Added before the check below, so the total covers every active invoice; the message is
        // for a sum that grows too large.
        m_outstandingRsdMinor = invoices::money::add(m_outstandingRsdMinor, settlement.remainingRsdMinor(),
                                                     QStringLiteral("Zbir dugovanja klijenta je prevelik."));
        if (settlement.remainingMinor() <= 0)
            continue;

        // For a total of 10000, paid 0 counts as unpaid and 4000 as partial.
        const qint64 paid = settlement.paidMinor();
        if (paid < 1)
            ++m_unpaidCount;
        else if (paid < settlement.totalMinor())
            ++m_partialCount;
        // The comparison is strict: an invoice due on the given date is not yet overdue.
        if (invoices::hasInvoicePaymentDeadline(item.invoice.paymentTerms) &&
            invoices::localDate(item.invoice.dueDate) < date)
            ++m_overdueCount;
        // On equal issue dates the first item stays. The pointer refers into items, which outlives
        // the loop.
        if (!oldest || invoices::localDate(item.invoice.issueDate) < invoices::localDate(oldest->invoice.issueDate))
            oldest = &item;
    }
    if (oldest)
        m_oldestOutstandingAge = invoices::unpaidInvoiceAge(*oldest, DateTime::startOfDay(date));
}

} // namespace korvik::clients
