/*
 * Converts turnover-book entries between structs, JSON, SQL result rows, column lists and text by
 * handing one shared field table to the templates of row_codec.h. A stored entry comes in through
 * fromSqlRow, and a write takes its columns from the row itself or from its companion. The order
 * of the table decides the order of columns, JSON keys, text and hashing. Only copyWith and insert
 * name fields by hand, so a changed column may need a change there as well.
 */
#include "core/database/rows/kpo_entry.h"

#include "core/database/rows/row_codec.h"

namespace korvik::database {

namespace {

using R = KpoEntry;
using C = KpoEntriesCompanion;

const auto &fields()
{
    // field() compiles only when both member pointers agree on the type, but nothing checks the
    // two strings: if invoiceId and entryNumber carried each other's column names, the code would
    // still build and swap the stored numbers.
    static const auto list = std::make_tuple(
        rowcodec::field("productAmountMinor", "product_amount_minor", &R::productAmountMinor, &C::productAmountMinor),
        rowcodec::field("id", "id", &R::id, &C::id),
        rowcodec::field("invoiceId", "invoice_id", &R::invoiceId, &C::invoiceId),
        rowcodec::field("entryNumber", "entry_number", &R::entryNumber, &C::entryNumber),
        rowcodec::field("entryDate", "entry_date", &R::entryDate, &C::entryDate),
        rowcodec::field("documentNumber", "document_number", &R::documentNumber, &C::documentNumber),
        rowcodec::field("description", "description", &R::description, &C::description),
        rowcodec::field("amountMinor", "amount_minor", &R::amountMinor, &C::amountMinor),
        rowcodec::field("isVoided", "is_voided", &R::isVoided, &C::isVoided),
        rowcodec::field("voidedAt", "voided_at", &R::voidedAt, &C::voidedAt),
        rowcodec::field("createdAt", "created_at", &R::createdAt, &C::createdAt),
        rowcodec::field("updatedAt", "updated_at", &R::updatedAt, &C::updatedAt));
    return list;
}

} // namespace

KpoEntry KpoEntry::fromJson(const nlohmann::ordered_json &json)
{
    return rowcodec::fromJson<R>(json, fields(), "KpoEntry");
}

KpoEntry KpoEntry::fromSqlRow(const SqlRow &row, const QString &tablePrefix)
{
    return rowcodec::fromSqlRow<R>(row, tablePrefix, fields());
}

nlohmann::ordered_json KpoEntry::toJson(ValueSerializer serializer) const
{
    return rowcodec::toJson(*this, fields(), serializer);
}

// A null voidedAt is dropped here, so this list cannot set voided_at to NULL;
// toCompanion().toColumns() can.
QList<ColumnValue> KpoEntry::toColumns() const
{
    return rowcodec::rowColumns(*this, fields());
}

KpoEntriesCompanion KpoEntry::toCompanion(bool nullToAbsent) const
{
    return rowcodec::toCompanion<C>(*this, fields(), nullToAbsent);
}

KpoEntry KpoEntry::copyWith(DateTime newEntryDate) const
{
    KpoEntry copy = *this;
    // The one field that changes: id, updatedAt and the rest keep their values, and nothing is
    // written to the database.
    copy.entryDate = newEntryDate;
    return copy;
}

QString KpoEntry::toString() const
{
    return rowcodec::rowText("KpoEntry", *this, fields());
}

std::size_t qHash(const KpoEntry &row, std::size_t seed)
{
    return rowcodec::rowHash(row, fields(), seed);
}

KpoEntriesCompanion KpoEntriesCompanion::insert(qint64 invoiceId, qint64 entryNumber, DateTime entryDate,
                                                QString documentNumber, QString description, qint64 amountMinor,
                                                InsertOptions options)
{
    KpoEntriesCompanion companion;
    companion.invoiceId = invoiceId;
    companion.entryNumber = entryNumber;
    companion.entryDate = entryDate;
    companion.documentNumber = std::move(documentNumber);
    companion.description = std::move(description);
    companion.amountMinor = amountMinor;
    // Carries three states into toColumns: absent omits the column, a present null writes NULL, a
    // present 1500 writes 1500.
    companion.productAmountMinor = std::move(options.productAmountMinor);
    return companion;
}

QList<ColumnValue> KpoEntriesCompanion::toColumns() const
{
    return rowcodec::companionColumns(*this, fields());
}

QString KpoEntriesCompanion::toString() const
{
    return rowcodec::companionText("KpoEntriesCompanion", *this, fields());
}

} // namespace korvik::database
