/*
 * Converts `incoming_invoices` rows to and from JSON and SQL, and into companions for partial
 * writes, by passing one field list to the rowcodec helpers. There is no insert() factory here, so
 * a new record starts as an empty companion whose fields the caller sets, or as a full row turned
 * over by toCompanion.
 */
#include "core/database/rows/incoming_invoice.h"

#include "core/database/rows/row_codec.h"

namespace korvik::database {

namespace {

using R = IncomingInvoice;
using C = IncomingInvoicesCompanion;

// R and C are local to this source file, so the same short names can mean other types elsewhere.
// The entries follow column order, and names must match the table exactly because rows are read by
// column name.
const auto &fields()
{
    static const auto list = std::make_tuple(
        rowcodec::field("id", "id", &R::id, &C::id),
        rowcodec::field("companyId", "company_id", &R::companyId, &C::companyId),
        rowcodec::field("supplierId", "supplier_id", &R::supplierId, &C::supplierId),
        rowcodec::field("supplierName", "supplier_name", &R::supplierName, &C::supplierName),
        rowcodec::field("supplierTaxId", "supplier_tax_id", &R::supplierTaxId, &C::supplierTaxId),
        rowcodec::field("supplierNumber", "supplier_number", &R::supplierNumber, &C::supplierNumber),
        rowcodec::field("issueDate", "issue_date", &R::issueDate, &C::issueDate),
        rowcodec::field("supplyDate", "supply_date", &R::supplyDate, &C::supplyDate),
        rowcodec::field("dueDate", "due_date", &R::dueDate, &C::dueDate),
        rowcodec::field("currency", "currency", &R::currency, &C::currency),
        rowcodec::field("totalAmountMinor", "total_amount_minor", &R::totalAmountMinor, &C::totalAmountMinor),
        rowcodec::field("paymentStatus", "payment_status", &R::paymentStatus, &C::paymentStatus),
        rowcodec::field("note", "note", &R::note, &C::note),
        rowcodec::field("createdAt", "created_at", &R::createdAt, &C::createdAt),
        rowcodec::field("updatedAt", "updated_at", &R::updatedAt, &C::updatedAt));
    return list;
}

} // namespace

IncomingInvoice IncomingInvoice::fromJson(const nlohmann::ordered_json &json)
{
    return rowcodec::fromJson<R>(json, fields(), "IncomingInvoice");
}

IncomingInvoice IncomingInvoice::fromSqlRow(const SqlRow &row, const QString &tablePrefix)
{
    return rowcodec::fromSqlRow<R>(row, tablePrefix, fields());
}

nlohmann::ordered_json IncomingInvoice::toJson(ValueSerializer serializer) const
{
    return rowcodec::toJson(*this, fields(), serializer);
}

// Null supplierTaxId, supplyDate and note are left out of the list; the other columns are not
// nullable and are always in it.
QList<ColumnValue> IncomingInvoice::toColumns() const
{
    return rowcodec::rowColumns(*this, fields());
}

// By default a null note becomes a present null, which the companion writes as NULL and so clears
// the column. With nullToAbsent it becomes absent and the stored note is kept.
IncomingInvoicesCompanion IncomingInvoice::toCompanion(bool nullToAbsent) const
{
    return rowcodec::toCompanion<C>(*this, fields(), nullToAbsent);
}

QString IncomingInvoice::toString() const
{
    return rowcodec::rowText("IncomingInvoice", *this, fields());
}

std::size_t qHash(const IncomingInvoice &row, std::size_t seed)
{
    return rowcodec::rowHash(row, fields(), seed);
}

QList<ColumnValue> IncomingInvoicesCompanion::toColumns() const
{
    return rowcodec::companionColumns(*this, fields());
}

QString IncomingInvoicesCompanion::toString() const
{
    return rowcodec::companionText("IncomingInvoicesCompanion", *this, fields());
}

} // namespace korvik::database
