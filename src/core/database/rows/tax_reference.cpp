/*
 * Binds the tax reference row and its companion to the generic rowcodec functions through one
 * field list. The readers build a row from JSON or from an SQL result, and the writers turn a row
 * or companion into JSON, column values or text. toCompanion leads from the full row to the
 * partial record, whose toColumns then yields just the fields that are present.
 */
#include "core/database/rows/tax_reference.h"

#include "core/database/rows/row_codec.h"

namespace korvik::database {

namespace {

using R = TaxReference;
using C = TaxReferencesCompanion;

const auto &fields()
{
    // Built once, on the first call, and shared by every conversion here. Each entry ties the two
    // spellings of a name to the matching row and companion members, so a column left out would
    // drop out of all of them, while the defaulted operator== would still compare it.
    static const auto list = std::make_tuple(
        rowcodec::field("id", "id", &R::id, &C::id),
        rowcodec::field("decisionId", "decision_id", &R::decisionId, &C::decisionId),
        rowcodec::field("referenceYear", "reference_year", &R::referenceYear, &C::referenceYear),
        rowcodec::field("referenceNumber", "reference_number", &R::referenceNumber, &C::referenceNumber));
    return list;
}

} // namespace

TaxReference TaxReference::fromJson(const nlohmann::ordered_json &json)
{
    return rowcodec::fromJson<R>(json, fields(), "TaxReference");
}

TaxReference TaxReference::fromSqlRow(const SqlRow &row, const QString &tablePrefix)
{
    return rowcodec::fromSqlRow<R>(row, tablePrefix, fields());
}

nlohmann::ordered_json TaxReference::toJson(ValueSerializer serializer) const
{
    return rowcodec::toJson(*this, fields(), serializer);
}

QList<ColumnValue> TaxReference::toColumns() const
{
    return rowcodec::rowColumns(*this, fields());
}

TaxReferencesCompanion TaxReference::toCompanion(bool nullToAbsent) const
{
    return rowcodec::toCompanion<C>(*this, fields(), nullToAbsent);
}

QString TaxReference::toString() const
{
    return rowcodec::rowText("TaxReference", *this, fields());
}

std::size_t qHash(const TaxReference &row, std::size_t seed)
{
    return rowcodec::rowHash(row, fields(), seed);
}

TaxReferencesCompanion TaxReferencesCompanion::insert(qint64 decisionId, qint64 referenceYear, QString referenceNumber,
                                                      InsertOptions options)
{
    // Starts with every field absent; an options.id that was not given stays absent, leaving the
    // key to the database.
    TaxReferencesCompanion companion;
    companion.decisionId = decisionId;
    companion.referenceYear = referenceYear;
    companion.referenceNumber = std::move(referenceNumber);
    companion.id = std::move(options.id);
    return companion;
}

QList<ColumnValue> TaxReferencesCompanion::toColumns() const
{
    return rowcodec::companionColumns(*this, fields());
}

QString TaxReferencesCompanion::toString() const
{
    return rowcodec::companionText("TaxReferencesCompanion", *this, fields());
}

} // namespace korvik::database
