/*
 * Defines the newest-first order of documents and uses it to cut a list down to its first few.
 */
#include "features/dashboard/domain/recent_dashboard_invoices.h"

#include "features/invoices/domain/calendar_days.h"

#include <algorithm>

namespace korvik::dashboard {

bool isNewerDocument(const invoices::InvoiceListItem &a, const invoices::InvoiceListItem &b)
{
    const QDate dayA = invoices::localDate(a.invoice.issueDate);
    const QDate dayB = invoices::localDate(b.invoice.issueDate);
    // Compares days, not moments: two documents issued on the same day at different hours are
    // ordered by id.
    if (dayA != dayB)
        return dayA > dayB;
    return a.invoice.id > b.invoice.id;
}

QList<invoices::InvoiceListItem> recentDashboardInvoices(const QList<invoices::InvoiceListItem> &items)
{
    QList<invoices::InvoiceListItem> sorted = items;
    std::stable_sort(sorted.begin(), sorted.end(), isNewerDocument);
    // Guarded because resizing a shorter list would pad it with default-constructed items.
    if (sorted.size() > recentDashboardInvoiceCount)
        sorted.resize(recentDashboardInvoiceCount);
    return sorted;
}

} // namespace korvik::dashboard
