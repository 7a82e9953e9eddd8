/*
 * Lists the paid advances a client can still use and swaps the set of advances applied to a final
 * invoice. The asynchronous methods copy their arguments into a closure and hand it to the
 * database; the static ones do the work on a session. A replacement validates everything, reads
 * the rows in place, deletes them, inserts the new ones and then records the change. What is left
 * of an advance is not stored: both paths derive it by summing the allocations that have no
 * release time.
 */
#include "features/invoices/data/invoice_advance_repository.h"

#include "core/database/rows/invoice_advance_allocation.h"
#include "core/errors/errors.h"
#include "features/invoices/data/invoice_audit_writer.h"
#include "features/invoices/domain/invoice_numbering.h"
#include "features/invoices/domain/money_math.h"

#include <QHash>
#include <QSet>

namespace korvik::invoices {

using database::Filter;
using database::SelectQuery;
using database::Session;
using database::SqlRow;

namespace {

const QString kAllocations = QStringLiteral("invoice_advance_allocations");
const QString kApplications = QStringLiteral("advanceApplications");

// The active uses of each advance by final invoices other than the one left out (?1, or none).
const QString kAvailableSql = QStringLiteral(
    "SELECT invoices.*, (SELECT COALESCE(SUM(uses.applied_amount_minor), 0) FROM invoice_advance_allocations AS uses "
    "WHERE uses.advance_invoice_id = invoices.id AND uses.released_at IS NULL "
    "AND (?1 IS NULL OR uses.final_invoice_id <> ?1)) AS used_minor "
    "FROM invoices WHERE invoices.document_kind = 'advance' AND invoices.status = 'paid' "
    "AND invoices.client_id = ?2 AND invoices.currency = ?3 "
    "ORDER BY invoices.issue_date, invoices.id");

// Leaves out the final invoice's own allocations, because replace deletes them; counting them
// would make saving the same amounts again look like double use. COALESCE turns the NULL sum of no
// rows into 0, so there is one row with an integer to read.
qint64 usedByOthers(Session &session, qint64 advanceInvoiceId, qint64 finalInvoiceId)
{
    const QList<SqlRow> rows = session.rawSelect(
        QStringLiteral("SELECT COALESCE(SUM(applied_amount_minor), 0) AS used FROM invoice_advance_allocations "
                       "WHERE advance_invoice_id = ? AND final_invoice_id <> ? AND released_at IS NULL"),
        {advanceInvoiceId, finalInvoiceId});
    return rows.first().requireInteger(QStringLiteral("used"));
}

// Throws at the first broken rule and writes nothing. It must run in the same transaction as the
// writes that follow, since the amounts left are only valid for the state read here.
void validate(Session &session, const database::Invoice &finalInvoice, const QList<AdvanceApplication> &applications)
{
    // An empty list means clearing the allocations, which is allowed for a document of any kind.
    if (applications.isEmpty())
        return;
    if (finalInvoice.documentKind != QLatin1String("invoice"))
        throw StateError(QStringLiteral("Avansni račun može se primeniti samo na fakturu."));

    QSet<qint64> seen;
    qint64 sum = 0;
    for (const AdvanceApplication &application : applications) {
        if (application.appliedAmountMinor < 1)
            throw ArgumentError(kApplications, QStringLiteral("Iznos iskorišćenog avansa mora biti veći od nule."));
        // Each application is compared with the stored uses alone, not with its neighbours in the
        // list. With 3000 left of an advance, two entries of 3000 for it would both pass, so a
        // repeated id has to be refused.
        if (seen.contains(application.advanceInvoiceId))
            throw ArgumentError(kApplications, QStringLiteral("Isti avansni račun je izabran više puta."));
        seen.insert(application.advanceInvoiceId);

        const std::optional<SqlRow> row =
            session.selectOne(SelectQuery::from(QStringLiteral("invoices"))
                                  .where(Filter::eq(QStringLiteral("id"), application.advanceInvoiceId)));
        if (!row)
            throw StateError(QStringLiteral("Izabrani avansni račun više ne postoji."));
        const database::Invoice advance = database::Invoice::fromSqlRow(*row);
        const bool isAdvance = advance.documentKind == QLatin1String("advance");
        // Built before the check so that the refusal can name the document even when it is not an
        // advance; the two kinds get their label in different ways.
        const QString label = isAdvance ? InvoiceAdvanceReference{advance, {}}.number() : numberLabel(advance);
        // The advance is read afresh by its id, so its status, client and currency are those in
        // the database now. The final invoice's values come from the object the caller passed.
        if (!isAdvance || advance.id == finalInvoice.id || advance.status != QLatin1String("paid") ||
            advance.companyId != finalInvoice.companyId || advance.clientId != finalInvoice.clientId ||
            advance.currency != finalInvoice.currency)
            throw StateError(QStringLiteral("Avansni račun ") + label +
                             QStringLiteral(" nije raspoloživ za ovog klijenta i valutu."));
        const qint64 used = usedByOthers(session, advance.id, finalInvoice.id);
        // Using an advance up completely is allowed. With a total of 10000 and 7000 used
        // elsewhere, 3000 passes and 3001 is refused. The addition goes through money::add, which
        // is given the text for a sum that is too large.
        if (money::add(used, application.appliedAmountMinor, QStringLiteral("Iznos avansa je prevelik.")) >
            advance.totalAmountMinor)
            throw StateError(QStringLiteral("Iznos avansa ") + label + QStringLiteral(" premašuje raspoloživi iznos."));
        sum = money::add(sum, application.appliedAmountMinor, QStringLiteral("Zbir avansa je prevelik."));
    }
    // Checked after the loop because each advance can fit on its own while together they exceed
    // the invoice: 6000 and 5000 against a total of 10000 are refused. A sum equal to the total is
    // accepted.
    if (sum > finalInvoice.totalAmountMinor)
        throw StateError(QStringLiteral("Izabrani avansi premašuju iznos fakture."));
}

} // namespace

InvoiceAdvanceRepository::InvoiceAdvanceRepository(std::shared_ptr<database::AppDatabase> database)
    : m_database(std::move(database))
{
}

QFuture<QList<AvailableAdvance>>
InvoiceAdvanceRepository::available(qint64 clientId, QString currency,
                                    std::optional<qint64> excludingFinalInvoiceId) const
{
    // The closure holds its own copy of the currency text, so it does not refer to this call's
    // parameters once the future has been returned.
    auto work = [clientId, currency, excludingFinalInvoiceId](Session &session) {
        return available(session, clientId, currency, excludingFinalInvoiceId);
    };
    return m_database->run(std::move(work));
}

QList<AvailableAdvance> InvoiceAdvanceRepository::available(Session &session, qint64 clientId, const QString &currency,
                                                            std::optional<qint64> excludingFinalInvoiceId)
{
    // The order of the values follows ?1, ?2 and ?3 in the query. Without an excluded invoice ?1
    // is NULL, and the uses by every final invoice count.
    const QList<SqlRow> rows =
        session.rawSelect(kAvailableSql, {database::sqlInteger(excludingFinalInvoiceId), clientId, currency});
    QList<AvailableAdvance> result;
    for (const SqlRow &row : rows) {
        AvailableAdvance advance{database::Invoice::fromSqlRow(row), row.requireInteger(QStringLiteral("used_minor"))};
        // Fully used advances are dropped here and not in the SQL: with a total of 10000, a use of
        // 9999 keeps the advance in the list and 10000 removes it.
        if (advance.usedMinor < advance.advance.totalAmountMinor)
            result.append(std::move(advance));
    }
    return result;
}

QFuture<void> InvoiceAdvanceRepository::replace(database::Invoice finalInvoice, QList<AdvanceApplication> applications,
                                                DateTime now) const
{
    auto work = [finalInvoice = std::move(finalInvoice), applications = std::move(applications),
                 now](Session &session) { replace(session, finalInvoice, applications, now); };
    return m_database->transaction(std::move(work));
}

void InvoiceAdvanceRepository::replace(Session &session, const database::Invoice &finalInvoice,
                                       const QList<AdvanceApplication> &applications, const DateTime &now)
{
    auto work = [&](Session &s) {
        // Comes before the delete, so a refused list leaves the stored allocations untouched.
        validate(s, finalInvoice, applications);
        // One read of the rows in place gives both the audit's state before and the creation
        // times the rows written again keep.
        QList<std::pair<qint64, qint64>> existing;
        // Keyed by advance. Should one advance have several rows, the one with the highest id
        // decides the time, since a later insert replaces the earlier value.
        QHash<qint64, DateTime> createdAt;
        for (const SqlRow &row : s.select(SelectQuery::from(kAllocations)
                                              .where(Filter::eq(QStringLiteral("final_invoice_id"), finalInvoice.id))
                                              .orderBy(QStringLiteral("id")))) {
            const auto allocation = database::InvoiceAdvanceAllocation::fromSqlRow(row);
            existing.append({allocation.advanceInvoiceId, allocation.appliedAmountMinor});
            createdAt.insert(allocation.advanceInvoiceId, allocation.createdAt);
        }
        if (existing.isEmpty() && applications.isEmpty())
            return; // nothing to remove, write or record
        InvoiceAuditWriter audit(s);
        const QString before = InvoiceAuditWriter::allocationsState(existing);
        // Has to precede the inserts, because the condition matches every row of this final
        // invoice and would take the new ones too. The old rows are already held in memory.
        s.remove(kAllocations, Filter::eq(QStringLiteral("final_invoice_id"), finalInvoice.id));

        QList<std::pair<qint64, qint64>> pairs;
        for (const AdvanceApplication &application : applications) {
            // An advance that was applied before keeps its creation time; one that is new to this
            // invoice gets the time passed in.
            const auto allocation = database::InvoiceAdvanceAllocationsCompanion::insert(
                finalInvoice.id, application.advanceInvoiceId, application.appliedAmountMinor,
                createdAt.value(application.advanceInvoiceId, now));
            s.insert(kAllocations, allocation.toColumns(), allocation.toString());
            pairs.append({application.advanceInvoiceId, application.appliedAmountMinor});
        }
        // Both texts come from the same encoder, and order counts. Replacing (7, 3000) by (7,
        // 3000) rewrites the row but records nothing, while swapping two advances is recorded as a
        // change.
        audit.recordChange(finalInvoice.id, InvoiceAuditAction::advanceAllocationsChanged, before,
                           InvoiceAuditWriter::allocationsState(pairs), now);
    };
    session.transaction(work);
}

} // namespace korvik::invoices
