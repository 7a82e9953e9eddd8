/*
 * Inspects an advance invoice and deletes its local copy together with the rows that depend on it.
 * Inspection gathers the invoice, the documents that use it and its payments into a plan, and the
 * plan decides whether deletion may go ahead. Deletion builds that plan anew inside its own
 * transaction, throws if it is blocked, removes the rows and then clears the ledger links. The
 * Task forms only pass the id to the static Session forms, which do the work.
 */
#include "features/invoices/application/local_advance_deletion.h"

#include "core/database/filter.h"
#include "core/database/rows/sef_sync_ledger.h"
#include "core/database/select_query.h"
#include "core/errors/errors.h"
#include "core/json/json.h"
#include "features/invoices/domain/invoice_enums.h"
#include "features/invoices/domain/invoice_numbering.h"
#include "features/invoices/domain/sef_advance_link_state.h"
#include "features/invoices/domain/sef_document_rules.h"
#include "features/invoices/domain/sef_environment.h"

#include <QCoro/QCoroFuture>

namespace korvik::invoices {

using database::Filter;
using database::SelectQuery;
using database::Session;
using database::sqlInteger;
using database::SqlRow;
using database::sqlText;

namespace {

Filter byInvoice(qint64 id)
{
    return Filter::eq(QStringLiteral("invoice_id"), sqlInteger(id));
}

// Clears the ledger entries' links to the removed advance. A ledger whose documents cannot be
// read is left as it is: the history sync owns that format and refuses such a ledger itself,
// and a link to an id that AUTOINCREMENT never gives again points nowhere.
void unlinkFromLedgers(Session &session, const database::Invoice &advance)
{
    // The environment picks the ledger to search. An advance that yields none has no ledger to
    // look in, so nothing is changed.
    const std::optional<SefEnvironment> environment = SefEnvironment::ofInvoice(advance);
    if (!environment)
        return;
    const Filter ledger = Filter::eq(QStringLiteral("company_id"), sqlInteger(advance.companyId)) &&
                          Filter::eq(QStringLiteral("environment"), sqlText(environment->name()));
    for (const SqlRow &row : session.select(SelectQuery::from(QStringLiteral("sef_sync_ledgers")).where(ledger))) {
        const database::SefSyncLedger stored = database::SefSyncLedger::fromSqlRow(row);
        json::Json documents;
        try {
            documents = json::parse(stored.documentsJson);
        } catch (const Error &) {
            // Skips this ledger only; the error does not reach the transaction, so the deletion
            // still goes through.
            continue;
        }
        if (!documents.is_object())
            continue;
        // Set only when a link was cleared, so a ledger without a link to this advance is not
        // rewritten.
        bool changed = false;
        for (auto &entry : documents) {
            if (!entry.is_object())
                continue;
            const auto link = entry.find("localInvoiceId");
            // With advance id 42, an entry whose localInvoiceId is 42 gets null, while one with 7
            // or without the key stays as it is. The search goes on after a match, so several
            // entries with the same id are all cleared.
            if (link != entry.end() && json::toInt64(*link) == advance.id) {
                *link = nullptr;
                changed = true;
            }
        }
        if (!changed)
            continue;
        database::SefSyncLedgersCompanion c;
        c.documentsJson = QString::fromUtf8(json::toCompact(documents));
        session.update(database::schema::sefSyncLedgersTable(), c.toColumns(), ledger);
    }
}

} // namespace

// Either reason is enough. deleteAdvance tests the linked documents by themselves first, because
// that case has its own message.
bool AdvanceDeletionPlan::blocked() const
{
    return !linkedDocuments.isEmpty() || !canRemoveLocalAdvance(advance);
}

bool AdvanceDeletionPlan::remote() const
{
    return mustPreserveSefRecord(advance);
}

LocalAdvanceDeletion::LocalAdvanceDeletion(std::shared_ptr<database::AppDatabase> database)
    : m_database(std::move(database))
{
}

QCoro::Task<AdvanceDeletionPlan> LocalAdvanceDeletion::inspect(qint64 invoiceId) const
{
    // Captures the id alone and calls the static form, so the work does not refer to this object.
    auto work = [invoiceId](Session &session) { return inspect(session, invoiceId); };
    co_return co_await m_database->run(std::move(work));
}

AdvanceDeletionPlan LocalAdvanceDeletion::inspect(Session &session, qint64 invoiceId)
{
    const std::optional<SqlRow> row = session.selectOne(
        SelectQuery::from(QStringLiteral("invoices")).where(Filter::eq(QStringLiteral("id"), sqlInteger(invoiceId))));
    if (!row)
        throw StateError(QStringLiteral("Faktura nije pronađena."));
    AdvanceDeletionPlan plan;
    plan.advance = database::Invoice::fromSqlRow(*row);
    if (InvoiceDocumentKind::fromDatabase(plan.advance.documentKind) != InvoiceDocumentKind::advance)
        throw StateError(QStringLiteral("Dokument nije avansni račun."));
    // Allocations are not filtered by released_at, unlike the sum in
    // PaymentService::appliedAdvancesMinor, so a released one still blocks deletion. The IN
    // subquery lists a document once even if it has several allocations from this advance.
    for (const SqlRow &linked :
         session.rawSelect(QStringLiteral("SELECT * FROM invoices WHERE id IN (SELECT final_invoice_id FROM "
                                          "invoice_advance_allocations WHERE advance_invoice_id = ?) ORDER BY id"),
                           {sqlInteger(invoiceId)}))
        plan.linkedDocuments.append(numberLabel(database::Invoice::fromSqlRow(linked)));
    // Ordered by payment date, with the id deciding between payments of the same date, so the list
    // has a stable order.
    for (const SqlRow &payment : session.select(SelectQuery::from(QStringLiteral("payments"))
                                                    .where(byInvoice(invoiceId))
                                                    .orderBy(QStringLiteral("paid_on"))
                                                    .orderBy(QStringLiteral("id"))))
        plan.payments.append(database::Payment::fromSqlRow(payment));
    return plan;
}

QCoro::Task<> LocalAdvanceDeletion::deleteAdvance(qint64 invoiceId) const
{
    auto work = [invoiceId](Session &session) { deleteAdvance(session, invoiceId); };
    co_await m_database->transaction(std::move(work));
}

void LocalAdvanceDeletion::deleteAdvance(Session &session, qint64 invoiceId)
{
    session.transaction([&](Session &s) {
        // The plan is read in the transaction that deletes, so a document linked after the
        // caller's own inspection is still found here.
        const AdvanceDeletionPlan plan = inspect(s, invoiceId);
        if (!plan.linkedDocuments.isEmpty())
            throw StateError(QStringLiteral("Povezani dokumenti: ") + plan.linkedDocuments.join(QStringLiteral(", ")) +
                             QStringLiteral(". Brisanje je blokirano jer bi uklonilo osnov za njihove avansne "
                                            "obračune. Prvo razrešite veze u povezanim dokumentima."));
        // The linked documents are known to be empty here, so blocked() can only be true because
        // canRemoveLocalAdvance refused.
        if (plan.blocked())
            throw StateError(
                QStringLiteral("SEF identitet ili ishod zahteva nije potvrđen. Prvo proverite stanje dokumenta."));
        // Rows that refer to the invoice by invoice_id go first and the invoice row last, so no
        // step leaves them pointing to a missing invoice.
        s.remove(database::schema::paymentsTable(), byInvoice(invoiceId));
        s.remove(database::schema::kpoEntriesTable(), byInvoice(invoiceId));
        s.remove(database::schema::invoiceAuditEntriesTable(), byInvoice(invoiceId));
        s.remove(database::schema::invoiceItemsTable(), byInvoice(invoiceId));
        s.remove(database::schema::invoicesTable(), Filter::eq(QStringLiteral("id"), sqlInteger(invoiceId)));
        // Works from the plan's copy of the advance, since its row is already gone; the id,
        // company and environment are taken from there.
        unlinkFromLedgers(s, plan.advance);
    });
}

} // namespace korvik::invoices
