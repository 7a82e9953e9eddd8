/*
 * Gives payments their JSON, SQL, text and hash forms by passing one field table to the
 * row_codec.h templates. A full row travels through Payment, while inserts and partial updates
 * travel through PaymentsCompanion, whose absent fields never reach the column list. Both sides
 * use the same table, so a column has one name and one place in the order for reading and writing.
 */
#include "core/database/rows/payment.h"

#include "core/database/rows/row_codec.h"

namespace korvik::database {

namespace {

using R = Payment;
using C = PaymentsCompanion;

const auto &fields()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const auto list =
        std::make_tuple(rowcodec::field("id", "id", &R::id, &C::id),
                        rowcodec::field("invoiceId", "invoice_id", &R::invoiceId, &C::invoiceId),
                        rowcodec::field("paidOn", "paid_on", &R::paidOn, &C::paidOn),
                        rowcodec::field("amountMinor", "amount_minor", &R::amountMinor, &C::amountMinor),
                        rowcodec::field("method", "method", &R::method, &C::method),
                        rowcodec::field("note", "note", &R::note, &C::note),
                        rowcodec::field("createdAt", "created_at", &R::createdAt, &C::createdAt));
    return list;
}

} // namespace

Payment Payment::fromJson(const nlohmann::ordered_json &json)
{
    return rowcodec::fromJson<R>(json, fields(), "Payment");
}

// A result without `note` yields a null note, whereas one without `method` raises the null error,
// because only non-null fields insist on a value.
Payment Payment::fromSqlRow(const SqlRow &row, const QString &tablePrefix)
{
    return rowcodec::fromSqlRow<R>(row, tablePrefix, fields());
}

nlohmann::ordered_json Payment::toJson(ValueSerializer serializer) const
{
    return rowcodec::toJson(*this, fields(), serializer);
}

QList<ColumnValue> Payment::toColumns() const
{
    return rowcodec::rowColumns(*this, fields());
}

PaymentsCompanion Payment::toCompanion(bool nullToAbsent) const
{
    return rowcodec::toCompanion<C>(*this, fields(), nullToAbsent);
}

QString Payment::toString() const
{
    return rowcodec::rowText("Payment", *this, fields());
}

// Covers the same members as the defaulted operator==, so equal payments hash alike under one
// seed.
std::size_t qHash(const Payment &row, std::size_t seed)
{
    return rowcodec::rowHash(row, fields(), seed);
}

PaymentsCompanion PaymentsCompanion::insert(qint64 invoiceId, qint64 amountMinor, InsertOptions options)
{
    PaymentsCompanion companion;
    companion.invoiceId = invoiceId;
    companion.amountMinor = amountMinor;
    // An option the caller left out arrives absent and stays absent, which keeps paid_on out of
    // the insert; a present null would write NULL.
    companion.paidOn = std::move(options.paidOn);
    companion.method = std::move(options.method);
    companion.note = std::move(options.note);
    return companion;
}

QList<ColumnValue> PaymentsCompanion::toColumns() const
{
    return rowcodec::companionColumns(*this, fields());
}

QString PaymentsCompanion::toString() const
{
    return rowcodec::companionText("PaymentsCompanion", *this, fields());
}

} // namespace korvik::database
