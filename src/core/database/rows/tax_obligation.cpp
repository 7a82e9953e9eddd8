/*
 * Maps tax obligations to and from their stored and exported forms. The field table joins the row
 * struct, the companion, the JSON keys and the columns, and all conversions pass it to the row
 * codec. Some columns are nullable here, so the choice between leaving a column out and writing
 * NULL matters in toColumns, toCompanion and insert.
 */
#include "core/database/rows/tax_obligation.h"

#include "core/database/rows/row_codec.h"

namespace korvik::database {

namespace {

using R = TaxObligation;
using C = TaxObligationsCompanion;

const auto &fields()
{
    // The order of the entries is the column order seen in JSON, column lists and text.
    // scheduleJson comes before id because the row struct declares it first.
    static const auto list = std::make_tuple(
        rowcodec::field("scheduleJson", "schedule_json", &R::scheduleJson, &C::scheduleJson),
        rowcodec::field("id", "id", &R::id, &C::id), rowcodec::field("name", "name", &R::name, &C::name),
        rowcodec::field("recurrenceType", "recurrence_type", &R::recurrenceType, &C::recurrenceType),
        rowcodec::field("active", "active", &R::active, &C::active),
        rowcodec::field("validFrom", "valid_from", &R::validFrom, &C::validFrom),
        rowcodec::field("annualDueMonth", "annual_due_month", &R::annualDueMonth, &C::annualDueMonth),
        rowcodec::field("annualDueDay", "annual_due_day", &R::annualDueDay, &C::annualDueDay),
        rowcodec::field("oneTimeDueDate", "one_time_due_date", &R::oneTimeDueDate, &C::oneTimeDueDate),
        rowcodec::field("createdAt", "created_at", &R::createdAt, &C::createdAt),
        rowcodec::field("updatedAt", "updated_at", &R::updatedAt, &C::updatedAt));
    return list;
}

} // namespace

TaxObligation TaxObligation::fromJson(const nlohmann::ordered_json &json)
{
    return rowcodec::fromJson<R>(json, fields(), "TaxObligation");
}

TaxObligation TaxObligation::fromSqlRow(const SqlRow &row, const QString &tablePrefix)
{
    return rowcodec::fromSqlRow<R>(row, tablePrefix, fields());
}

nlohmann::ordered_json TaxObligation::toJson(ValueSerializer serializer) const
{
    return rowcodec::toJson(*this, fields(), serializer);
}

// Since null fields are left out, an update made from this list cannot clear a stored value. To
// write NULL, go through toCompanion with nullToAbsent false.
QList<ColumnValue> TaxObligation::toColumns() const
{
    return rowcodec::rowColumns(*this, fields());
}

// With nullToAbsent set, a null annualDueDay becomes absent and an update keeps the stored day;
// without it, the same null is present and overwrites the day with NULL.
TaxObligationsCompanion TaxObligation::toCompanion(bool nullToAbsent) const
{
    return rowcodec::toCompanion<C>(*this, fields(), nullToAbsent);
}

QString TaxObligation::toString() const
{
    return rowcodec::rowText("TaxObligation", *this, fields());
}

std::size_t qHash(const TaxObligation &row, std::size_t seed)
{
    return rowcodec::rowHash(row, fields(), seed);
}

TaxObligationsCompanion TaxObligationsCompanion::insert(QString name, QString recurrenceType, DateTime validFrom,
                                                        InsertOptions options)
{
    // Neither id nor active is touched here. A caller that wants a certain active state must set
    // that field on the returned companion.
    TaxObligationsCompanion companion;
    companion.name = std::move(name);
    companion.recurrenceType = std::move(recurrenceType);
    companion.validFrom = validFrom;
    companion.scheduleJson = std::move(options.scheduleJson);
    // Three outcomes are possible: an option not given stays absent, std::nullopt becomes a
    // present null, and qint64(3) becomes a present 3.
    companion.annualDueMonth = std::move(options.annualDueMonth);
    companion.annualDueDay = std::move(options.annualDueDay);
    companion.oneTimeDueDate = std::move(options.oneTimeDueDate);
    companion.createdAt = std::move(options.createdAt);
    companion.updatedAt = std::move(options.updatedAt);
    return companion;
}

QList<ColumnValue> TaxObligationsCompanion::toColumns() const
{
    return rowcodec::companionColumns(*this, fields());
}

QString TaxObligationsCompanion::toString() const
{
    return rowcodec::companionText("TaxObligationsCompanion", *this, fields());
}

} // namespace korvik::database
