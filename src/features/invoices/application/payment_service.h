#pragma once

#include "core/database/app_database.h"
#include "core/database/rows/invoice.h"
#include "core/time/date_time.h"

#include <QCoro/QCoroTask>

#include <QString>

#include <memory>
#include <optional>

namespace korvik::platform {
class Clock;
}

namespace korvik::invoices {

// The payments of an issued invoice: adding, editing and deleting them, each in one
// transaction with its audit entry ("payment_added", "payment_edited", "payment_deleted",
// before and after as InvoiceAuditWriter::paymentsState), after which the invoice's status,
// lock and paid date follow its payments and applied advances. Each operation also has a form
// over a Session that joins the caller's transaction.
class PaymentService
{
public:
    explicit PaymentService(std::shared_ptr<database::AppDatabase> database,
                            std::shared_ptr<const platform::Clock> clock = {});

    // Payments belong to an invoice (kind "invoice") whose status is "sent" or "paid" and whose
    // storno SEF has not confirmed. Throws StateError with the user text otherwise. Editing and
    // deleting ask the same, so that the payments of a cancelled document cannot change unseen.
    static void requireEligible(const database::Invoice &invoice);

    // An invoice marked paid before payments were recorded (no payments, no applied advances,
    // total above 0) gets one payment of its total dated with its paid date; nothing else
    // changes. Re-reads the invoice and checks its eligibility first.
    QCoro::Task<> ensureLegacyPayment(database::Invoice invoice) const;
    static void ensureLegacyPayment(database::Session &session, const database::Invoice &invoice);

    // Returns the new payment's id. The amount must be at least 1 and keep the payments plus
    // the applied advances within the total.
    QCoro::Task<qint64> add(qint64 amountMinor, qint64 invoiceId, std::optional<QString> note,
                            std::optional<DateTime> paidOn) const;
    static qint64 add(database::Session &session, qint64 amountMinor, qint64 invoiceId,
                      const std::optional<QString> &note, const std::optional<DateTime> &paidOn, const DateTime &now);

    // The same two amount checks, against the other payments.
    QCoro::Task<> edit(qint64 amountMinor, std::optional<QString> note, std::optional<DateTime> paidOn,
                       qint64 paymentId) const;
    static void edit(database::Session &session, qint64 amountMinor, const std::optional<QString> &note,
                     const std::optional<DateTime> &paidOn, qint64 paymentId, const DateTime &now);

    QCoro::Task<> deletePayment(qint64 paymentId) const;
    static void deletePayment(database::Session &session, qint64 paymentId, const DateTime &now);

    // Sets an active invoice's status ("paid" once payments and applied advances reach a total
    // of at least 1, else "sent"), its lock (true while paid) and its paid date: the latest
    // payment date when fully paid (none when a payment has no date), `now` when advances
    // alone cover it, otherwise none; its update time `now`. Documents of another kind or status, cancelled ones and
    // SEF imports keep their status and their lock. A row that already holds all four values
    // (written at this `now`) is not written again.
    QCoro::Task<> reconcile(database::Invoice invoice, DateTime now) const;
    static void reconcile(database::Session &session, const database::Invoice &invoice, const DateTime &now);

    // What the invoice has received so far: the sum of its payments, and of its advance
    // allocations that are not released.
    static qint64 paymentsMinor(database::Session &session, qint64 invoiceId);
    static qint64 appliedAdvancesMinor(database::Session &session, qint64 invoiceId);

private:
    std::shared_ptr<database::AppDatabase> m_database;
    std::shared_ptr<const platform::Clock> m_clock;
};

} // namespace korvik::invoices
