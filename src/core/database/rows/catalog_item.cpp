/*
 * Maps catalog_items rows to JSON, SQL columns, text and hashes through a single field list, and
 * builds the companions used for inserts and partial updates. Reading goes from a JSON object or a
 * result row to a CatalogItem; writing goes through toColumns of either the row or the companion.
 */
#include "core/database/rows/catalog_item.h"

#include "core/database/rows/row_codec.h"

namespace korvik::database {

namespace {

using R = CatalogItem;
using C = CatalogItemsCompanion;

// The order of the entries sets the order of the JSON keys, the columns and the text, so moving
// one changes the output.
const auto &fields()
{
    static const auto list = std::make_tuple(
        rowcodec::field("id", "id", &R::id, &C::id), rowcodec::field("kind", "kind", &R::kind, &C::kind),
        rowcodec::field("name", "name", &R::name, &C::name),
        rowcodec::field("description", "description", &R::description, &C::description),
        rowcodec::field("unit", "unit", &R::unit, &C::unit),
        rowcodec::field("priceMinor", "price_minor", &R::priceMinor, &C::priceMinor),
        rowcodec::field("currency", "currency", &R::currency, &C::currency));
    return list;
}

} // namespace

CatalogItem CatalogItem::fromJson(const nlohmann::ordered_json &json)
{
    return rowcodec::fromJson<R>(json, fields(), "CatalogItem");
}

CatalogItem CatalogItem::fromSqlRow(const SqlRow &row, const QString &tablePrefix)
{
    return rowcodec::fromSqlRow<R>(row, tablePrefix, fields());
}

nlohmann::ordered_json CatalogItem::toJson(ValueSerializer serializer) const
{
    return rowcodec::toJson(*this, fields(), serializer);
}

QList<ColumnValue> CatalogItem::toColumns() const
{
    return rowcodec::rowColumns(*this, fields());
}

CatalogItemsCompanion CatalogItem::toCompanion(bool nullToAbsent) const
{
    return rowcodec::toCompanion<C>(*this, fields(), nullToAbsent);
}

QString CatalogItem::toString() const
{
    return rowcodec::rowText("CatalogItem", *this, fields());
}

std::size_t qHash(const CatalogItem &row, std::size_t seed)
{
    return rowcodec::rowHash(row, fields(), seed);
}

// The options have no id, so this path cannot choose one. For priceMinor three states stay
// distinct: absent leaves the column out of the insert, a present null writes NULL, and a present
// 0 writes the number 0.
CatalogItemsCompanion CatalogItemsCompanion::insert(QString kind, QString name, InsertOptions options)
{
    CatalogItemsCompanion companion;
    companion.kind = std::move(kind);
    companion.name = std::move(name);
    companion.description = std::move(options.description);
    companion.unit = std::move(options.unit);
    companion.priceMinor = std::move(options.priceMinor);
    companion.currency = std::move(options.currency);
    return companion;
}

QList<ColumnValue> CatalogItemsCompanion::toColumns() const
{
    return rowcodec::companionColumns(*this, fields());
}

QString CatalogItemsCompanion::toString() const
{
    return rowcodec::companionText("CatalogItemsCompanion", *this, fields());
}

} // namespace korvik::database
