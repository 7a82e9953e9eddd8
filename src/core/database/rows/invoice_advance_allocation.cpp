/*
 * Converts rows of the advance allocation table, and their companions, to and from JSON, SQL
 * columns, text and hashes. All of it runs through the single list in fields(): each method passes
 * itself and that list to a rowcodec helper, which does the work. Only insert names the members
 * itself, so a new column has to be added there as well as to the list.
 */
#include "core/database/rows/invoice_advance_allocation.h"

#include "core/database/rows/row_codec.h"

namespace korvik::database {

namespace {

using R = InvoiceAdvanceAllocation;
using C = InvoiceAdvanceAllocationsCompanion;

const auto &fields()
{
    // Each entry ties a JSON key, a column name, a row member and a companion member together. The
    // list is built once, on the first call, and its order is the output order.
    static const auto list = std::make_tuple(
        rowcodec::field("id", "id", &R::id, &C::id),
        rowcodec::field("finalInvoiceId", "final_invoice_id", &R::finalInvoiceId, &C::finalInvoiceId),
        rowcodec::field("advanceInvoiceId", "advance_invoice_id", &R::advanceInvoiceId, &C::advanceInvoiceId),
        rowcodec::field("appliedAmountMinor", "applied_amount_minor", &R::appliedAmountMinor, &C::appliedAmountMinor),
        rowcodec::field("createdAt", "created_at", &R::createdAt, &C::createdAt),
        rowcodec::field("releasedAt", "released_at", &R::releasedAt, &C::releasedAt));
    return list;
}

} // namespace

InvoiceAdvanceAllocation InvoiceAdvanceAllocation::fromJson(const nlohmann::ordered_json &json)
{
    return rowcodec::fromJson<R>(json, fields(), "InvoiceAdvanceAllocation");
}

InvoiceAdvanceAllocation InvoiceAdvanceAllocation::fromSqlRow(const SqlRow &row, const QString &tablePrefix)
{
    // With the prefix "a", final_invoice_id is read as "a.final_invoice_id", which keeps joined
    // tables with equal column names apart.
    return rowcodec::fromSqlRow<R>(row, tablePrefix, fields());
}

nlohmann::ordered_json InvoiceAdvanceAllocation::toJson(ValueSerializer serializer) const
{
    return rowcodec::toJson(*this, fields(), serializer);
}

QList<ColumnValue> InvoiceAdvanceAllocation::toColumns() const
{
    // A null releasedAt is left out, giving five columns instead of six.
    return rowcodec::rowColumns(*this, fields());
}

InvoiceAdvanceAllocationsCompanion InvoiceAdvanceAllocation::toCompanion(bool nullToAbsent) const
{
    return rowcodec::toCompanion<C>(*this, fields(), nullToAbsent);
}

QString InvoiceAdvanceAllocation::toString() const
{
    return rowcodec::rowText("InvoiceAdvanceAllocation", *this, fields());
}

std::size_t qHash(const InvoiceAdvanceAllocation &row, std::size_t seed)
{
    // Uses the list while == uses the members, so both must cover the same fields.
    return rowcodec::rowHash(row, fields(), seed);
}

InvoiceAdvanceAllocationsCompanion InvoiceAdvanceAllocationsCompanion::insert(qint64 finalInvoiceId,
                                                                              qint64 advanceInvoiceId,
                                                                              qint64 appliedAmountMinor,
                                                                              DateTime createdAt, InsertOptions options)
{
    // Starts with every field absent, and id stays so.
    InvoiceAdvanceAllocationsCompanion companion;
    companion.finalInvoiceId = finalInvoiceId;
    companion.advanceInvoiceId = advanceInvoiceId;
    companion.appliedAmountMinor = appliedAmountMinor;
    companion.createdAt = createdAt;
    // Passed on as given: absent by default, which leaves four columns to write.
    companion.releasedAt = std::move(options.releasedAt);
    return companion;
}

QList<ColumnValue> InvoiceAdvanceAllocationsCompanion::toColumns() const
{
    return rowcodec::companionColumns(*this, fields());
}

QString InvoiceAdvanceAllocationsCompanion::toString() const
{
    return rowcodec::companionText("InvoiceAdvanceAllocationsCompanion", *this, fields());
}

} // namespace korvik::database
