/*
 * Turns the state of a document, its payments or its allocations into JSON text and stores before
 * and after texts as audit entries. A caller that changes something takes the state before its
 * writes and again after them, then passes both to recordChange, which compares them as plain
 * strings. The comparison therefore depends on a stable encoding, and the row queries here fix
 * their order down to the id. Events with nothing to compare go through recordEvent instead.
 */
#include "features/invoices/data/invoice_audit_writer.h"

#include "core/database/rows/invoice.h"
#include "core/database/rows/invoice_advance_allocation.h"
#include "core/database/rows/invoice_audit_entry.h"
#include "core/database/rows/invoice_item.h"
#include "core/database/rows/payment.h"
#include "core/errors/errors.h"
#include "core/json/json.h"

namespace korvik::invoices {

using database::Filter;
using database::SelectQuery;
using database::SqlRow;

namespace {

// Stands for "nothing before" in entries made by recordEvent.
const QString kNoState = QStringLiteral("{}");

QString compact(const json::Json &value)
{
    return QString::fromUtf8(json::toCompact(value));
}

// Row supplies both the parsing and the JSON form, so a change to its toJson also changes the
// audit texts. No rows give an empty array, not null.
template <typename Row> json::Json jsonList(const QList<SqlRow> &rows)
{
    json::Json list = json::Json::array();
    for (const SqlRow &row : rows)
        list.push_back(Row::fromSqlRow(row).toJson());
    return list;
}

} // namespace

// Kept by hand next to the enum: a new action needs an entry here and a case in code(), and
// hasBeforeState answers true for it unless it is excluded there.
const QList<InvoiceAuditAction> &InvoiceAuditAction::values()
{
    static const QList<InvoiceAuditAction> all{
        edited,
        cancelled,
        restoredFromCancelled,
        historicalNumberChanged,
        paymentDateEdited,
        advanceIssued,
        paymentAdded,
        paymentEdited,
        paymentDeleted,
        advanceAllocationsChanged,
        sefSendAttempt,
        sefSendDiagnostic,
        sefValidationRejectionResolved,
    };
    return all;
}

QString InvoiceAuditAction::code() const
{
    // There is no default case, so compilers that warn about unhandled enum values can point to a
    // missing one. The stored text is spelled out separately from the enumerator, so renaming an
    // enumerator does not alter what is written.
    switch (m_value) {
    case edited:
        return QStringLiteral("edited");
    case cancelled:
        return QStringLiteral("cancelled");
    case restoredFromCancelled:
        return QStringLiteral("restored_from_cancelled");
    case historicalNumberChanged:
        return QStringLiteral("historical_number_changed");
    case paymentDateEdited:
        return QStringLiteral("payment_date_edited");
    case advanceIssued:
        return QStringLiteral("advance_issued");
    case paymentAdded:
        return QStringLiteral("payment_added");
    case paymentEdited:
        return QStringLiteral("payment_edited");
    case paymentDeleted:
        return QStringLiteral("payment_deleted");
    case advanceAllocationsChanged:
        return QStringLiteral("advance_allocations_changed");
    case sefSendAttempt:
        return QStringLiteral("sefSendAttempt");
    case sefSendDiagnostic:
        return QStringLiteral("sefSendDiagnostic");
    case sefValidationRejectionResolved:
        return QStringLiteral("sefValidationRejectionResolved");
    }
    // Reaching this point is undefined behaviour, so m_value must hold one of the declared values.
    // The return only satisfies compilers that expect one.
    Q_UNREACHABLE();
    return {};
}

bool InvoiceAuditAction::hasBeforeState() const
{
    return m_value != advanceIssued && m_value != sefSendAttempt && m_value != sefSendDiagnostic;
}

// Keeps a reference only, so the session must outlive the writer.
InvoiceAuditWriter::InvoiceAuditWriter(database::Session &session) : m_session(session) {}

bool InvoiceAuditWriter::recordChange(qint64 invoiceId, InvoiceAuditAction action, const QString &oldValues,
                                      const QString &newValues, const DateTime &changedAt)
{
    // Compares text, not meaning: the same data encoded in another order counts as a change. Both
    // sides should come from the same state method.
    if (oldValues == newValues)
        return false;
    const auto entry =
        database::InvoiceAuditEntriesCompanion::insert(invoiceId, action.code(), oldValues, newValues, changedAt);
    m_session.insert(QStringLiteral("invoice_audit_entries"), entry.toColumns(), entry.toString());
    return true;
}

// Inserts without comparing, so repeated events with identical values each get their own entry.
qint64 InvoiceAuditWriter::recordEvent(qint64 invoiceId, InvoiceAuditAction action, const QString &newValues,
                                       const DateTime &changedAt)
{
    const auto entry =
        database::InvoiceAuditEntriesCompanion::insert(invoiceId, action.code(), kNoState, newValues, changedAt);
    return m_session.insert(QStringLiteral("invoice_audit_entries"), entry.toColumns(), entry.toString());
}

// Reads what the session sees at the moment of the call, so the caller must take the before text
// ahead of its first write.
QString InvoiceAuditWriter::documentState(qint64 invoiceId)
{
    const std::optional<SqlRow> row = m_session.selectOne(
        SelectQuery::from(QStringLiteral("invoices")).where(Filter::eq(QStringLiteral("id"), invoiceId)));
    // A missing document is an error and not an empty state, which would otherwise be recorded as
    // if the document had lost its content.
    if (!row)
        throw StateError(TechnicalText(QStringLiteral("audit state of a missing invoice %1").arg(invoiceId)));
    json::Json invoice = database::Invoice::fromSqlRow(*row).toJson();
    invoice.erase("updatedAt");

    json::Json state = json::Json::object();
    state["invoice"] = std::move(invoice);
    // The id settles the order of items that share a sort_order; without it two reads of unchanged
    // rows could differ and produce a false entry.
    state["items"] =
        jsonList<database::InvoiceItem>(m_session.select(SelectQuery::from(QStringLiteral("invoice_items"))
                                                             .where(Filter::eq(QStringLiteral("invoice_id"), invoiceId))
                                                             .orderBy(QStringLiteral("sort_order"))
                                                             .orderBy(QStringLiteral("id"))));
    // Holds the full JSON form of each allocation row, unlike allocationsState, which reduces it
    // to the advance and the amount.
    state["advanceAllocations"] = jsonList<database::InvoiceAdvanceAllocation>(
        m_session.select(SelectQuery::from(QStringLiteral("invoice_advance_allocations"))
                             .where(Filter::eq(QStringLiteral("final_invoice_id"), invoiceId))
                             .orderBy(QStringLiteral("id"))));
    return compact(state);
}

// Covers the payments alone, so a change to the invoice row itself does not show up in this text.
QString InvoiceAuditWriter::paymentsState(qint64 invoiceId)
{
    json::Json state = json::Json::object();
    state["payments"] =
        jsonList<database::Payment>(m_session.select(SelectQuery::from(QStringLiteral("payments"))
                                                         .where(Filter::eq(QStringLiteral("invoice_id"), invoiceId))
                                                         .orderBy(QStringLiteral("paid_on"))
                                                         .orderBy(QStringLiteral("id"))));
    return compact(state);
}

// Reads the stored rows and leaves the encoding to the overload below, so a stored list and a list
// still in memory give equal texts when their pairs are equal and in the same order.
QString InvoiceAuditWriter::allocationsState(qint64 finalInvoiceId)
{
    QList<std::pair<qint64, qint64>> pairs;
    for (const SqlRow &row : m_session.select(SelectQuery::from(QStringLiteral("invoice_advance_allocations"))
                                                  .where(Filter::eq(QStringLiteral("final_invoice_id"), finalInvoiceId))
                                                  .orderBy(QStringLiteral("id")))) {
        const auto allocation = database::InvoiceAdvanceAllocation::fromSqlRow(row);
        pairs.append({allocation.advanceInvoiceId, allocation.appliedAmountMinor});
    }
    return allocationsState(pairs);
}

// Pairs (7, 3000) and (9, 500) become [[7,3000],[9,500]], and an empty list becomes []. The order
// given is kept, not sorted.
QString InvoiceAuditWriter::allocationsState(const QList<std::pair<qint64, qint64>> &pairs)
{
    json::Json list = json::Json::array();
    for (const auto &[advanceInvoiceId, appliedAmountMinor] : pairs)
        list.push_back(json::Json::array({advanceInvoiceId, appliedAmountMinor}));
    return compact(list);
}

} // namespace korvik::invoices
