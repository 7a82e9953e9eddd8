#pragma once

#include "core/database/rows/payment.h"

#include <QList>

namespace korvik::invoices {

// The two orders of a document's payments. Lists and details show the latest first
// (paid_on descending, payments without a date last, then id descending); sums, the
// reconciliation and the audit texts read them in book order (paid_on ascending, payments
// without a date first, then id ascending). These are the orders SQLite's ORDER BY gives
// for "paid_on DESC, id DESC" and "paid_on, id", so a query and these agree.
QList<database::Payment> paymentsLatestFirst(QList<database::Payment> payments);
QList<database::Payment> paymentsInBookOrder(QList<database::Payment> payments);

} // namespace korvik::invoices
