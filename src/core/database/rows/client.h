#pragma once

// Written by generate_rows.py from its table list: change the list there, not this file.

#include "core/database/rows/row_support.h"
#include "core/database/sql_value.h"
#include "core/time/date_time.h"

#include <nlohmann/json_fwd.hpp>

#include <QList>
#include <QString>

#include <cstddef>
#include <optional>

namespace korvik::database {

struct ClientsCompanion;

// One row of `clients`: a business partner: customer, supplier or both. A plain value: fields in
// CREATE order, a std::optional exactly where the column is nullable; stored codes stay text, so
// every stored value round-trips unchanged.
struct Client
{
    QString partnerRole;
    qint64 id = 0;
    QString name;
    std::optional<QString> taxId;
    std::optional<QString> registrationNumber;
    std::optional<QString> address;
    std::optional<QString> city;
    std::optional<QString> postalCode;
    std::optional<QString> email;
    std::optional<QString> representative;
    std::optional<QString> phone;
    QString market;
    std::optional<QString> country;
    DateTime createdAt;
    DateTime updatedAt;

    static constexpr const char *tableName = "clients";

    // The strict reader of the JSON form: unknown keys are ignored; a missing, null or
    // mistyped value of a non-null field throws TypeError, an unreadable date-time
    // FormatError. Date-times may be ISO-8601 text or integer milliseconds.
    static Client fromJson(const nlohmann::ordered_json &json);
    // Reads a result row by column name, under "prefix.column" when a prefix is given.
    static Client fromSqlRow(const SqlRow &row, const QString &tablePrefix = QString());

    // One key per column in column order, every key written, null as JSON null.
    nlohmann::ordered_json toJson(ValueSerializer serializer = ValueSerializer()) const;
    // The columns to write; null nullable fields are left out.
    QList<ColumnValue> toColumns() const;
    // Every field present (a null as a present null) unless nullToAbsent is set.
    ClientsCompanion toCompanion(bool nullToAbsent = false) const;
    // "Client(field: value, ...)" in column order, null as "null".
    QString toString() const;

    friend bool operator==(const Client &, const Client &) = default;
};

std::size_t qHash(const Client &row, std::size_t seed = 0);

// The fields that ClientsCompanion::insert may be given besides its required values.
struct ClientsCompanionInsertOptions
{
    Value<QString> partnerRole{};
    Value<qint64> id{};
    Value<std::optional<QString>> taxId{};
    Value<std::optional<QString>> registrationNumber{};
    Value<std::optional<QString>> address{};
    Value<std::optional<QString>> city{};
    Value<std::optional<QString>> postalCode{};
    Value<std::optional<QString>> email{};
    Value<std::optional<QString>> representative{};
    Value<std::optional<QString>> phone{};
    Value<QString> market{};
    Value<std::optional<QString>> country{};
    Value<DateTime> createdAt{};
    Value<DateTime> updatedAt{};
};

// The insert and partial-update record of `clients`: every field absent unless given.
struct ClientsCompanion
{
    Value<QString> partnerRole{};
    Value<qint64> id{};
    Value<QString> name{};
    Value<std::optional<QString>> taxId{};
    Value<std::optional<QString>> registrationNumber{};
    Value<std::optional<QString>> address{};
    Value<std::optional<QString>> city{};
    Value<std::optional<QString>> postalCode{};
    Value<std::optional<QString>> email{};
    Value<std::optional<QString>> representative{};
    Value<std::optional<QString>> phone{};
    Value<QString> market{};
    Value<std::optional<QString>> country{};
    Value<DateTime> createdAt{};
    Value<DateTime> updatedAt{};

    using InsertOptions = ClientsCompanionInsertOptions;

    // The insert form: the required columns as plain values and the options as given.
    static ClientsCompanion insert(QString name, InsertOptions options = {});

    // The present fields in column order; a present null becomes SQL NULL.
    QList<ColumnValue> toColumns() const;
    QString toString() const;

    friend bool operator==(const ClientsCompanion &, const ClientsCompanion &) = default;
};

} // namespace korvik::database
