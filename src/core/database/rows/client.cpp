/*
 * Moves clients rows between query results, JSON and the column lists used for writing. The row
 * type holds a complete record, while the companion holds any subset of its fields; both are
 * walked through the same field list. Insert is the exception: it copies field by field, so a
 * field missing there would be lost silently even when the caller gave it.
 */
#include "core/database/rows/client.h"

#include "core/database/rows/row_codec.h"

namespace korvik::database {

namespace {

using R = Client;
using C = ClientsCompanion;

// partnerRole stands before id because the list follows the member order of the struct, and the
// output keeps that order.
const auto &fields()
{
    static const auto list = std::make_tuple(
        rowcodec::field("partnerRole", "partner_role", &R::partnerRole, &C::partnerRole),
        rowcodec::field("id", "id", &R::id, &C::id), rowcodec::field("name", "name", &R::name, &C::name),
        rowcodec::field("taxId", "tax_id", &R::taxId, &C::taxId),
        rowcodec::field("registrationNumber", "registration_number", &R::registrationNumber, &C::registrationNumber),
        rowcodec::field("address", "address", &R::address, &C::address),
        rowcodec::field("city", "city", &R::city, &C::city),
        rowcodec::field("postalCode", "postal_code", &R::postalCode, &C::postalCode),
        rowcodec::field("email", "email", &R::email, &C::email),
        rowcodec::field("representative", "representative", &R::representative, &C::representative),
        rowcodec::field("phone", "phone", &R::phone, &C::phone),
        rowcodec::field("market", "market", &R::market, &C::market),
        rowcodec::field("country", "country", &R::country, &C::country),
        rowcodec::field("createdAt", "created_at", &R::createdAt, &C::createdAt),
        rowcodec::field("updatedAt", "updated_at", &R::updatedAt, &C::updatedAt));
    return list;
}

} // namespace

Client Client::fromJson(const nlohmann::ordered_json &json)
{
    return rowcodec::fromJson<R>(json, fields(), "Client");
}

// Values are found by name, so the query may select its columns in any order.
Client Client::fromSqlRow(const SqlRow &row, const QString &tablePrefix)
{
    return rowcodec::fromSqlRow<R>(row, tablePrefix, fields());
}

nlohmann::ordered_json Client::toJson(ValueSerializer serializer) const
{
    return rowcodec::toJson(*this, fields(), serializer);
}

// Since null fields are left out, an update made from this list cannot clear a column: a client
// whose phone was set to null keeps the stored phone. A companion with a present null does clear
// it.
QList<ColumnValue> Client::toColumns() const
{
    return rowcodec::rowColumns(*this, fields());
}

ClientsCompanion Client::toCompanion(bool nullToAbsent) const
{
    return rowcodec::toCompanion<C>(*this, fields(), nullToAbsent);
}

QString Client::toString() const
{
    return rowcodec::rowText("Client", *this, fields());
}

// Hashes the listed fields, which are also members that operator== compares, so equal rows get
// equal hashes for the same seed.
std::size_t qHash(const Client &row, std::size_t seed)
{
    return rowcodec::rowHash(row, fields(), seed);
}

// Only the name is required. Here id and createdAt can be given too, so a client can be inserted
// with a chosen id and creation time; left absent, they do not appear among the columns.
ClientsCompanion ClientsCompanion::insert(QString name, InsertOptions options)
{
    ClientsCompanion companion;
    // The order of these assignments has no effect on the result: toColumns follows the field
    // list, so partner_role still comes before name when both are present.
    companion.name = std::move(name);
    companion.partnerRole = std::move(options.partnerRole);
    companion.id = std::move(options.id);
    companion.taxId = std::move(options.taxId);
    companion.registrationNumber = std::move(options.registrationNumber);
    companion.address = std::move(options.address);
    companion.city = std::move(options.city);
    companion.postalCode = std::move(options.postalCode);
    companion.email = std::move(options.email);
    companion.representative = std::move(options.representative);
    companion.phone = std::move(options.phone);
    companion.market = std::move(options.market);
    companion.country = std::move(options.country);
    companion.createdAt = std::move(options.createdAt);
    companion.updatedAt = std::move(options.updatedAt);
    return companion;
}

QList<ColumnValue> ClientsCompanion::toColumns() const
{
    return rowcodec::companionColumns(*this, fields());
}

QString ClientsCompanion::toString() const
{
    return rowcodec::companionText("ClientsCompanion", *this, fields());
}

} // namespace korvik::database
