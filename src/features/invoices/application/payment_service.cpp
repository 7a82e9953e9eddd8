/*
 * Records the payments of an invoice and keeps the invoice row in step with them. Adding, editing
 * and deleting follow one path: load the rows, check eligibility, take the audit state, write the
 * payment, reconcile the invoice, then record the change. Amounts are checked against the invoice
 * total before anything is written for the new amount. The Task forms open a transaction and call
 * the static Session forms, which hold the rules. Sums are read from the database each time, so no
 * running balance has to be maintained.
 */
#include "features/invoices/application/payment_service.h"

#include "core/database/filter.h"
#include "core/database/rows/payment.h"
#include "core/database/select_query.h"
#include "core/errors/errors.h"
#include "core/platform/clock.h"
#include "features/invoices/data/invoice_audit_writer.h"
#include "features/invoices/domain/invoice_enums.h"
#include "features/invoices/domain/money_math.h"
#include "features/invoices/domain/sef_document_rules.h"

#include <QCoro/QCoroFuture>

namespace korvik::invoices {

using database::Filter;
using database::Invoice;
using database::SelectQuery;
using database::Session;
using database::sqlInteger;

namespace {

Invoice requireInvoice(Session &session, qint64 id)
{
    const std::optional<database::SqlRow> row = session.selectOne(
        SelectQuery::from(QStringLiteral("invoices")).where(Filter::eq(QStringLiteral("id"), sqlInteger(id))));
    if (!row)
        throw StateError(QStringLiteral("Faktura nije pronađena."));
    return Invoice::fromSqlRow(*row);
}

database::Payment requirePayment(Session &session, qint64 id)
{
    const std::optional<database::SqlRow> row = session.selectOne(
        SelectQuery::from(QStringLiteral("payments")).where(Filter::eq(QStringLiteral("id"), sqlInteger(id))));
    if (!row)
        throw StateError(QStringLiteral("Uplata nije pronađena."));
    return database::Payment::fromSqlRow(*row);
}

// Keeps a missing note apart from an empty one: no note stays no note, while a note of spaces
// becomes an empty string.
std::optional<QString> trimmed(const std::optional<QString> &note)
{
    if (!note)
        return std::nullopt;
    return note->trimmed();
}

// The amount rules of add and edit: `others` are the payments that stay beside this one.
void checkAmount(Session &session, const Invoice &invoice, qint64 amountMinor, qint64 others)
{
    // Zero and negative amounts are refused before the sum, so a negative payment cannot be used
    // to get under the total.
    if (amountMinor < 1)
        throw StateError(QStringLiteral("Iznos uplate mora biti veći od nule."));
    const QString tooMuch = QStringLiteral("Zbir uplata ne sme preći iznos fakture.");
    // Advances count beside payments. With a total of 10000, other payments of 6000 and advances
    // of 3000, an amount of 1000 gives 10000 and is accepted, while 1001 gives 10001 and is
    // refused.
    const qint64 received = money::add(
        money::add(others, PaymentService::appliedAdvancesMinor(session, invoice.id), tooMuch), amountMinor, tooMuch);
    if (received > invoice.totalAmountMinor)
        throw StateError(tooMuch);
}

} // namespace

// A null clock is replaced by the system clock, so the methods can use m_clock without a check.
PaymentService::PaymentService(std::shared_ptr<database::AppDatabase> database,
                               std::shared_ptr<const platform::Clock> clock)
    : m_database(std::move(database)), m_clock(clock ? std::move(clock) : std::make_shared<platform::SystemClock>())
{
}

void PaymentService::requireEligible(const Invoice &invoice)
{
    // Tested before kind and status, so that a cancelled invoice gets its own message and not the
    // general one.
    if (isSefStornoConfirmed(invoice))
        throw StateError(QStringLiteral("Stornirana SEF faktura ne može da primi uplatu."));
    if (InvoiceDocumentKind::fromDatabase(invoice.documentKind) != InvoiceDocumentKind::invoice ||
        (invoice.status != QStringLiteral("sent") && invoice.status != QStringLiteral("paid")))
        throw StateError(QStringLiteral("Uplate su dostupne samo za aktivne izdate fakture."));
}

// SUM over no rows is NULL, which COALESCE turns into 0. An aggregate without GROUP BY returns
// exactly one row, so first() has a row even for an invoice without payments.
qint64 PaymentService::paymentsMinor(Session &session, qint64 invoiceId)
{
    return session
        .rawSelect(QStringLiteral("SELECT COALESCE(SUM(amount_minor), 0) AS s FROM payments WHERE invoice_id = ?"),
                   {sqlInteger(invoiceId)})
        .first()
        .requireInteger(QStringLiteral("s"));
}

// A released allocation no longer counts towards the invoice, so releasing one lowers what
// reconcile sees as received.
qint64 PaymentService::appliedAdvancesMinor(Session &session, qint64 invoiceId)
{
    return session
        .rawSelect(QStringLiteral("SELECT COALESCE(SUM(applied_amount_minor), 0) AS s FROM "
                                  "invoice_advance_allocations WHERE final_invoice_id = ? AND released_at IS NULL"),
                   {sqlInteger(invoiceId)})
        .first()
        .requireInteger(QStringLiteral("s"));
}

QCoro::Task<> PaymentService::ensureLegacyPayment(Invoice invoice) const
{
    auto work = [invoice](Session &session) { ensureLegacyPayment(session, invoice); };
    co_await m_database->transaction(std::move(work));
}

void PaymentService::ensureLegacyPayment(Session &session, const Invoice &invoice)
{
    session.transaction([&](Session &s) {
        // Decides by the stored row and not by the caller's copy, which may be older; only the id
        // of that copy is used.
        const Invoice current = requireInvoice(s, invoice.id);
        requireEligible(current);
        // Applied advances may be what made the invoice paid, so a payment of the full total would
        // count that money twice.
        if (current.status != QStringLiteral("paid") || current.totalAmountMinor <= 0 ||
            appliedAdvancesMinor(s, current.id) != 0)
            return;
        const qint64 count = s.rawSelect(QStringLiteral("SELECT COUNT(*) AS n FROM payments WHERE invoice_id = ?"),
                                         {sqlInteger(current.id)})
                                 .first()
                                 .requireInteger(QStringLiteral("n"));
        // One existing payment is enough to stop, which also makes a second call harmless: it
        // finds the row that the first one inserted.
        if (count != 0)
            return;
        database::PaymentsCompanion::InsertOptions options;
        // An invoice without a paid date gives a payment without a date.
        options.paidOn = current.paidAt;
        options.method = QStringLiteral("bank_transfer");
        s.insert(database::schema::paymentsTable(),
                 database::PaymentsCompanion::insert(current.id, current.totalAmountMinor, options).toColumns());
    });
}

QCoro::Task<qint64> PaymentService::add(qint64 amountMinor, qint64 invoiceId, std::optional<QString> note,
                                        std::optional<DateTime> paidOn) const
{
    // Read once, so that the invoice's update time and the audit entry carry the same instant.
    const DateTime now = m_clock->now();
    auto work = [amountMinor, invoiceId, note, paidOn, now](Session &session) {
        return add(session, amountMinor, invoiceId, note, paidOn, now);
    };
    co_return co_await m_database->transaction(std::move(work));
}

qint64 PaymentService::add(Session &session, qint64 amountMinor, qint64 invoiceId, const std::optional<QString> &note,
                           const std::optional<DateTime> &paidOn, const DateTime &now)
{
    return session.transaction([&](Session &s) {
        const Invoice invoice = requireInvoice(s, invoiceId);
        requireEligible(invoice);
        InvoiceAuditWriter audit(s);
        // The legacy payment belongs to the state before: the entry shows only the new one.
        ensureLegacyPayment(s, invoice);
        const QString before = audit.paymentsState(invoiceId);
        // The sum must be read after the legacy payment is in place. An invoice of 10000 marked
        // paid without payments then counts 10000 as received, and a further payment of 1 is
        // refused; without that row it would be accepted.
        checkAmount(s, invoice, amountMinor, paymentsMinor(s, invoiceId));
        database::PaymentsCompanion::InsertOptions options;
        options.paidOn = paidOn;
        options.method = QStringLiteral("bank_transfer");
        options.note = trimmed(note);
        const qint64 id = s.insert(database::schema::paymentsTable(),
                                   database::PaymentsCompanion::insert(invoiceId, amountMinor, options).toColumns());
        // reconcile trusts the row it is given and does not read it again, so it gets a fresh one.
        // It must run before the second paymentsState call, so that the entry is taken once the
        // invoice has followed its payments.
        reconcile(s, requireInvoice(s, invoiceId), now);
        audit.recordChange(invoiceId, InvoiceAuditAction::paymentAdded, before, audit.paymentsState(invoiceId), now);
        return id;
    });
}

QCoro::Task<> PaymentService::edit(qint64 amountMinor, std::optional<QString> note, std::optional<DateTime> paidOn,
                                   qint64 paymentId) const
{
    const DateTime now = m_clock->now();
    auto work = [amountMinor, note, paidOn, paymentId, now](Session &session) {
        edit(session, amountMinor, note, paidOn, paymentId, now);
    };
    co_await m_database->transaction(std::move(work));
}

void PaymentService::edit(Session &session, qint64 amountMinor, const std::optional<QString> &note,
                          const std::optional<DateTime> &paidOn, qint64 paymentId, const DateTime &now)
{
    session.transaction([&](Session &s) {
        // The payment leads to its invoice, and its old amount is needed for the check below.
        const database::Payment payment = requirePayment(s, paymentId);
        const Invoice invoice = requireInvoice(s, payment.invoiceId);
        requireEligible(invoice);
        // The old amount is taken out first, or the payment would count against itself. With
        // payments of 4000 and 3000, editing the second leaves 4000 as the others, so on a total
        // of 10000 without advances it may grow to 6000.
        checkAmount(s, invoice, amountMinor, paymentsMinor(s, invoice.id) - payment.amountMinor);
        InvoiceAuditWriter audit(s);
        const QString before = audit.paymentsState(invoice.id);
        database::PaymentsCompanion c;
        c.amountMinor = amountMinor;
        c.paidOn = paidOn;
        c.note = trimmed(note);
        s.update(database::schema::paymentsTable(), c.toColumns(),
                 Filter::eq(QStringLiteral("id"), sqlInteger(paymentId)));
        reconcile(s, requireInvoice(s, invoice.id), now);
        audit.recordChange(invoice.id, InvoiceAuditAction::paymentEdited, before, audit.paymentsState(invoice.id), now);
    });
}

QCoro::Task<> PaymentService::deletePayment(qint64 paymentId) const
{
    const DateTime now = m_clock->now();
    auto work = [paymentId, now](Session &session) { deletePayment(session, paymentId, now); };
    co_await m_database->transaction(std::move(work));
}

void PaymentService::deletePayment(Session &session, qint64 paymentId, const DateTime &now)
{
    session.transaction([&](Session &s) {
        const database::Payment payment = requirePayment(s, paymentId);
        const Invoice invoice = requireInvoice(s, payment.invoiceId);
        requireEligible(invoice);
        InvoiceAuditWriter audit(s);
        // Must be taken before the row is removed, or the entry would lack the deleted payment.
        const QString before = audit.paymentsState(invoice.id);
        s.remove(database::schema::paymentsTable(), Filter::eq(QStringLiteral("id"), sqlInteger(paymentId)));
        // Removing a payment can bring the invoice below its total, in which case this sets it
        // back to "sent" and unlocks it.
        reconcile(s, requireInvoice(s, invoice.id), now);
        audit.recordChange(invoice.id, InvoiceAuditAction::paymentDeleted, before, audit.paymentsState(invoice.id),
                           now);
    });
}

QCoro::Task<> PaymentService::reconcile(Invoice invoice, DateTime now) const
{
    auto work = [invoice, now](Session &session) { reconcile(session, invoice, now); };
    co_await m_database->transaction(std::move(work));
}

// Opens no transaction of its own, unlike the other Session forms that write, so the caller's must
// cover both the sums and the update.
void PaymentService::reconcile(Session &session, const Invoice &invoice, const DateTime &now)
{
    // Returns quietly where requireEligible would throw, so it can be called for a document it
    // does not manage.
    if (InvoiceDocumentKind::fromDatabase(invoice.documentKind) != InvoiceDocumentKind::invoice || isSefImport(invoice))
        return;
    if (invoice.status != QStringLiteral("sent") && invoice.status != QStringLiteral("paid"))
        return;
    // COUNT(paid_on) skips rows without a date while COUNT(*) includes them, so the two differ as
    // soon as one payment is undated. MAX ignores such rows too, and could not show this alone.
    const database::SqlRow payments =
        session
            .rawSelect(QStringLiteral("SELECT COALESCE(SUM(amount_minor), 0) AS paid, COUNT(*) AS n, "
                                      "COUNT(paid_on) AS dated, MAX(paid_on) AS latest FROM payments "
                                      "WHERE invoice_id = ?"),
                       {sqlInteger(invoice.id)})
            .first();
    const qint64 advances = appliedAdvancesMinor(session, invoice.id);
    const qint64 paid = payments.requireInteger(QStringLiteral("paid"));
    const qint64 count = payments.requireInteger(QStringLiteral("n"));
    const qint64 total = invoice.totalAmountMinor;
    // The lower bound keeps an invoice with a total of 0 from counting as paid, since 0 + 0 >= 0
    // would hold.
    const bool fullyPaid = total >= 1 && paid + advances >= total;
    std::optional<DateTime> paidAt;
    if (fullyPaid) {
        // For a total of 10000, advances of 10000 give `now`. Advances of 4000 with payments of
        // 6000 give the latest payment date, but no date at all if one of those payments is
        // undated.
        if (count == 0 || advances >= total)
            paidAt = now;
        else if (payments.requireInteger(QStringLiteral("dated")) == count)
            paidAt = DateTime::fromSecondsSinceEpoch(payments.requireInteger(QStringLiteral("latest")));
    }
    const QString status = fullyPaid ? QStringLiteral("paid") : QStringLiteral("sent");
    // The issue that has just written these very values at `now` passes the row it wrote: it
    // is not written twice.
    if (invoice.status == status && invoice.isLocked == fullyPaid && invoice.paidAt == paidAt &&
        invoice.updatedAt == now)
        return;
    // Also reached when only the update time differs, so a payment change that leaves the status
    // alone still moves updatedAt to `now`.
    database::InvoicesCompanion c;
    c.status = status;
    c.isLocked = fullyPaid;
    c.paidAt = paidAt;
    c.updatedAt = now;
    session.update(database::schema::invoicesTable(), c.toColumns(),
                   Filter::eq(QStringLiteral("id"), sqlInteger(invoice.id)));
}

} // namespace korvik::invoices
