#pragma once

#include "features/invoices/domain/invoice_list_item.h"

#include <QList>

namespace korvik::dashboard {

// The dashboard's newest documents: at most `recentDashboardInvoiceCount`, newest issue day
// first, equal days by document id descending. The input is copied, never reordered.
inline constexpr int recentDashboardInvoiceCount = 5;
QList<invoices::InvoiceListItem> recentDashboardInvoices(const QList<invoices::InvoiceListItem> &items);

// The order of both lists: a later local issue day first, on the same day the higher id.
bool isNewerDocument(const invoices::InvoiceListItem &a, const invoices::InvoiceListItem &b);

} // namespace korvik::dashboard
