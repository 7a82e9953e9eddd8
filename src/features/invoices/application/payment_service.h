#pragma once

#include "core/database/app_database.h"
#include "core/database/rows/invoice.h"
#include "core/time/date_time.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace korvik::invoices {

// The payments side of an issued invoice: its status, lock and paid date follow its payments
// and applied advances.
class PaymentService
{
public:
    explicit PaymentService(std::shared_ptr<database::AppDatabase> database);

    // Sets an active invoice's status ("paid" once payments and applied advances reach a total
    // of at least 1, else "sent"), its lock (true while paid) and its paid date: the latest
    // payment date when fully paid (none when a payment has no date), `now` when advances
    // alone cover it, otherwise none. Documents of another kind or status, cancelled ones and
    // SEF imports keep their status and their lock.
    QCoro::Task<> reconcile(database::Invoice invoice, DateTime now) const;
    static void reconcile(database::Session &session, const database::Invoice &invoice, const DateTime &now);

private:
    std::shared_ptr<database::AppDatabase> m_database;
};

} // namespace korvik::invoices
