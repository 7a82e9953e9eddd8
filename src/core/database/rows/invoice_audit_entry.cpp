/*
 * Converts invoice audit entries and their companions between the row structs, JSON, SQL columns,
 * text and hashes. The methods hand the shared list from fields() to the rowcodec helpers, so
 * names and order are defined once for reading and writing alike. insert alone assigns members by
 * hand and must be kept in step with the list.
 */
#include "core/database/rows/invoice_audit_entry.h"

#include "core/database/rows/row_codec.h"

namespace korvik::database {

namespace {

using R = InvoiceAuditEntry;
using C = InvoiceAuditEntriesCompanion;

const auto &fields()
{
    // The two strings differ once a name has several words: JSON uses "oldValues", SQL
    // "old_values". Swapping them would break stored data or exported JSON, not the build.
    static const auto list = std::make_tuple(rowcodec::field("id", "id", &R::id, &C::id),
                                             rowcodec::field("invoiceId", "invoice_id", &R::invoiceId, &C::invoiceId),
                                             rowcodec::field("action", "action", &R::action, &C::action),
                                             rowcodec::field("oldValues", "old_values", &R::oldValues, &C::oldValues),
                                             rowcodec::field("newValues", "new_values", &R::newValues, &C::newValues),
                                             rowcodec::field("changedAt", "changed_at", &R::changedAt, &C::changedAt));
    return list;
}

} // namespace

InvoiceAuditEntry InvoiceAuditEntry::fromJson(const nlohmann::ordered_json &json)
{
    return rowcodec::fromJson<R>(json, fields(), "InvoiceAuditEntry");
}

InvoiceAuditEntry InvoiceAuditEntry::fromSqlRow(const SqlRow &row, const QString &tablePrefix)
{
    return rowcodec::fromSqlRow<R>(row, tablePrefix, fields());
}

nlohmann::ordered_json InvoiceAuditEntry::toJson(ValueSerializer serializer) const
{
    return rowcodec::toJson(*this, fields(), serializer);
}

QList<ColumnValue> InvoiceAuditEntry::toColumns() const
{
    // No column is nullable, so all six are returned, id included, even when it is still 0.
    return rowcodec::rowColumns(*this, fields());
}

InvoiceAuditEntriesCompanion InvoiceAuditEntry::toCompanion(bool nullToAbsent) const
{
    // With no nullable field, nullToAbsent makes no difference here.
    return rowcodec::toCompanion<C>(*this, fields(), nullToAbsent);
}

QString InvoiceAuditEntry::toString() const
{
    return rowcodec::rowText("InvoiceAuditEntry", *this, fields());
}

std::size_t qHash(const InvoiceAuditEntry &row, std::size_t seed)
{
    return rowcodec::rowHash(row, fields(), seed);
}

InvoiceAuditEntriesCompanion InvoiceAuditEntriesCompanion::insert(qint64 invoiceId, QString action, QString oldValues,
                                                                  QString newValues, DateTime changedAt)
{
    // Five of the six fields are set below and id stays absent. There are no options, and the old
    // and new values cannot be null: a side with nothing to record is an empty string.
    InvoiceAuditEntriesCompanion companion;
    companion.invoiceId = invoiceId;
    // The strings arrive by value and are moved on, so the parameters must not be read afterwards.
    companion.action = std::move(action);
    companion.oldValues = std::move(oldValues);
    companion.newValues = std::move(newValues);
    companion.changedAt = changedAt;
    return companion;
}

QList<ColumnValue> InvoiceAuditEntriesCompanion::toColumns() const
{
    return rowcodec::companionColumns(*this, fields());
}

QString InvoiceAuditEntriesCompanion::toString() const
{
    return rowcodec::companionText("InvoiceAuditEntriesCompanion", *this, fields());
}

} // namespace korvik::database
