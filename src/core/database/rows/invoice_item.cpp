/*
 * Converts invoice lines and their companions between the row structs, JSON, SQL columns, text and
 * hashes. One list in fields() drives every conversion: the methods only choose a rowcodec helper
 * and pass it the object and the list. insert is the exception, copying each argument and option
 * by hand, so a column missing there would be dropped without an error.
 */
#include "core/database/rows/invoice_item.h"

#include "core/database/rows/row_codec.h"

namespace korvik::database {

namespace {

using R = InvoiceItem;
using C = InvoiceItemsCompanion;

const auto &fields()
{
    // Fifteen entries, with three of them ahead of id. The position in this list decides the order
    // of columns, JSON keys and text, so append or move entries only together with the table
    // order.
    static const auto list = std::make_tuple(
        rowcodec::field("turnoverKind", "turnover_kind", &R::turnoverKind, &C::turnoverKind),
        rowcodec::field("discountBasisPoints", "discount_basis_points", &R::discountBasisPoints,
                        &C::discountBasisPoints),
        rowcodec::field("descriptionJson", "description_json", &R::descriptionJson, &C::descriptionJson),
        rowcodec::field("id", "id", &R::id, &C::id),
        rowcodec::field("invoiceId", "invoice_id", &R::invoiceId, &C::invoiceId),
        rowcodec::field("description", "description", &R::description, &C::description),
        rowcodec::field("quantityMilli", "quantity_milli", &R::quantityMilli, &C::quantityMilli),
        rowcodec::field("unit", "unit", &R::unit, &C::unit),
        rowcodec::field("sefUnitCode", "sef_unit_code", &R::sefUnitCode, &C::sefUnitCode),
        rowcodec::field("sefTaxCategory", "sef_tax_category", &R::sefTaxCategory, &C::sefTaxCategory),
        rowcodec::field("sefTaxExemptionReasonCode", "sef_tax_exemption_reason_code", &R::sefTaxExemptionReasonCode,
                        &C::sefTaxExemptionReasonCode),
        rowcodec::field("unitPriceMinor", "unit_price_minor", &R::unitPriceMinor, &C::unitPriceMinor),
        rowcodec::field("unitPriceTenThousandths", "unit_price_ten_thousandths", &R::unitPriceTenThousandths,
                        &C::unitPriceTenThousandths),
        rowcodec::field("totalAmountMinor", "total_amount_minor", &R::totalAmountMinor, &C::totalAmountMinor),
        rowcodec::field("sortOrder", "sort_order", &R::sortOrder, &C::sortOrder));
    return list;
}

} // namespace

InvoiceItem InvoiceItem::fromJson(const nlohmann::ordered_json &json)
{
    return rowcodec::fromJson<R>(json, fields(), "InvoiceItem");
}

InvoiceItem InvoiceItem::fromSqlRow(const SqlRow &row, const QString &tablePrefix)
{
    // Looks columns up by name, so the order in the query's select list does not matter.
    return rowcodec::fromSqlRow<R>(row, tablePrefix, fields());
}

nlohmann::ordered_json InvoiceItem::toJson(ValueSerializer serializer) const
{
    return rowcodec::toJson(*this, fields(), serializer);
}

QList<ColumnValue> InvoiceItem::toColumns() const
{
    return rowcodec::rowColumns(*this, fields());
}

InvoiceItemsCompanion InvoiceItem::toCompanion(bool nullToAbsent) const
{
    // Keeps nulls as present nulls by default, so a later companion toColumns can overwrite a
    // stored value with NULL. With nullToAbsent true, those columns are left untouched.
    return rowcodec::toCompanion<C>(*this, fields(), nullToAbsent);
}

QString InvoiceItem::toString() const
{
    return rowcodec::rowText("InvoiceItem", *this, fields());
}

std::size_t qHash(const InvoiceItem &row, std::size_t seed)
{
    // A member missing from the list would still count in a memberwise comparison but not in the
    // hash.
    return rowcodec::rowHash(row, fields(), seed);
}

InvoiceItemsCompanion InvoiceItemsCompanion::insert(qint64 invoiceId, QString description, qint64 unitPriceMinor,
                                                    qint64 totalAmountMinor, InsertOptions options)
{
    // Sets four required fields and passes on ten options, which covers all but id. With no
    // options given, four columns are written.
    InvoiceItemsCompanion companion;
    companion.invoiceId = invoiceId;
    companion.description = std::move(description);
    // The prices and the total are stored as given. Nothing is derived: the total is not checked
    // against quantity, price or discount, and unitPriceTenThousandths stays absent unless the
    // caller supplies it.
    companion.unitPriceMinor = unitPriceMinor;
    companion.totalAmountMinor = totalAmountMinor;
    // Moving the whole Value keeps its state, so an absent option stays absent and a present null
    // stays a null.
    companion.turnoverKind = std::move(options.turnoverKind);
    companion.discountBasisPoints = std::move(options.discountBasisPoints);
    companion.descriptionJson = std::move(options.descriptionJson);
    companion.quantityMilli = std::move(options.quantityMilli);
    companion.unit = std::move(options.unit);
    companion.sefUnitCode = std::move(options.sefUnitCode);
    companion.sefTaxCategory = std::move(options.sefTaxCategory);
    companion.sefTaxExemptionReasonCode = std::move(options.sefTaxExemptionReasonCode);
    companion.unitPriceTenThousandths = std::move(options.unitPriceTenThousandths);
    companion.sortOrder = std::move(options.sortOrder);
    return companion;
}

QList<ColumnValue> InvoiceItemsCompanion::toColumns() const
{
    // Skips absent fields, so the same method serves a full insert and an update of one column.
    return rowcodec::companionColumns(*this, fields());
}

QString InvoiceItemsCompanion::toString() const
{
    return rowcodec::companionText("InvoiceItemsCompanion", *this, fields());
}

} // namespace korvik::database
