#include "features/invoices/application/payment_service.h"

#include "core/database/filter.h"
#include "features/invoices/domain/invoice_enums.h"
#include "features/invoices/domain/sef_document_rules.h"

#include <QCoro/QCoroFuture>

namespace korvik::invoices {

using database::Filter;
using database::Session;
using database::sqlInteger;

PaymentService::PaymentService(std::shared_ptr<database::AppDatabase> database) : m_database(std::move(database)) {}

QCoro::Task<> PaymentService::reconcile(database::Invoice invoice, DateTime now) const
{
    auto work = [invoice, now](Session &session) { reconcile(session, invoice, now); };
    co_await m_database->transaction(std::move(work));
}

void PaymentService::reconcile(Session &session, const database::Invoice &invoice, const DateTime &now)
{
    if (InvoiceDocumentKind::fromDatabase(invoice.documentKind) != InvoiceDocumentKind::invoice || isSefImport(invoice))
        return;
    if (invoice.status != QStringLiteral("sent") && invoice.status != QStringLiteral("paid"))
        return;
    const database::SqlRow payments =
        session
            .rawSelect(QStringLiteral("SELECT COALESCE(SUM(amount_minor), 0) AS paid, COUNT(*) AS n, "
                                      "COUNT(paid_on) AS dated, MAX(paid_on) AS latest FROM payments "
                                      "WHERE invoice_id = ?"),
                       {sqlInteger(invoice.id)})
            .first();
    const qint64 advances =
        session
            .rawSelect(QStringLiteral("SELECT COALESCE(SUM(applied_amount_minor), 0) AS s FROM "
                                      "invoice_advance_allocations WHERE final_invoice_id = ? AND released_at IS NULL"),
                       {sqlInteger(invoice.id)})
            .first()
            .requireInteger(QStringLiteral("s"));
    const qint64 paid = payments.requireInteger(QStringLiteral("paid"));
    const qint64 count = payments.requireInteger(QStringLiteral("n"));
    const qint64 total = invoice.totalAmountMinor;
    const bool fullyPaid = total >= 1 && paid + advances >= total;
    std::optional<DateTime> paidAt;
    if (fullyPaid) {
        if (count == 0 || advances >= total)
            paidAt = now;
        else if (payments.requireInteger(QStringLiteral("dated")) == count)
            paidAt = DateTime::fromSecondsSinceEpoch(payments.requireInteger(QStringLiteral("latest")));
    }
    database::InvoicesCompanion c;
    c.status = fullyPaid ? QStringLiteral("paid") : QStringLiteral("sent");
    c.isLocked = fullyPaid;
    c.paidAt = paidAt;
    session.update(database::schema::invoicesTable(), c.toColumns(),
                   Filter::eq(QStringLiteral("id"), sqlInteger(invoice.id)));
}

} // namespace korvik::invoices
