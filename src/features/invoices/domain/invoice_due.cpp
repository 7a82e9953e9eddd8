/*
 * Tells whether payment terms set a deadline and how long an unpaid document has been open.
 */
#include "features/invoices/domain/invoice_due.h"

#include "features/invoices/domain/calendar_days.h"
#include "features/invoices/domain/invoice_list_item.h"

namespace korvik::invoices {

bool hasInvoicePaymentDeadline(const QString &paymentTerms)
{
    // The match is case-sensitive, and blank terms count as setting a deadline.
    const QString trimmed = paymentTerms.trimmed();
    return trimmed != QLatin1String("Nema") && trimmed != QLatin1String("Izabrati datum");
}

std::optional<QString> unpaidInvoiceAge(const InvoiceListItem &item, const DateTime &now)
{
    const InvoiceSettlement settlement = item.settlement();
    // Either a paid status or full payment is enough to end the age.
    if (!settlement.active() || settlement.status() == QLatin1String("paid") || settlement.fullyPaid())
        return std::nullopt;
    return calendarAgeText(localDate(item.invoice.issueDate), localDate(now));
}

} // namespace korvik::invoices
