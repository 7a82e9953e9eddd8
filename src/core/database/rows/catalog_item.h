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

struct CatalogItemsCompanion;

// One row of `catalog_items`: the trader's catalog of services and goods. A plain value: fields in
// CREATE order, a std::optional exactly where the column is nullable; stored codes stay text, so
// every stored value round-trips unchanged.
struct CatalogItem
{
    qint64 id = 0;
    QString kind;
    QString name;
    std::optional<QString> description;
    std::optional<QString> unit;
    std::optional<qint64> priceMinor;
    QString currency;

    static constexpr const char *tableName = "catalog_items";

    // The strict reader of the JSON form: unknown keys are ignored; a missing, null or
    // mistyped value of a non-null field throws TypeError, an unreadable date-time
    // FormatError. Date-times may be ISO-8601 text or integer milliseconds.
    static CatalogItem fromJson(const nlohmann::ordered_json &json);
    // Reads a result row by column name, under "prefix.column" when a prefix is given.
    static CatalogItem fromSqlRow(const SqlRow &row, const QString &tablePrefix = QString());

    // One key per column in column order, every key written, null as JSON null.
    nlohmann::ordered_json toJson(ValueSerializer serializer = ValueSerializer()) const;
    // The columns to write; null nullable fields are left out.
    QList<ColumnValue> toColumns() const;
    // Every field present (a null as a present null) unless nullToAbsent is set.
    CatalogItemsCompanion toCompanion(bool nullToAbsent = false) const;
    // "CatalogItem(field: value, ...)" in column order, null as "null".
    QString toString() const;

    friend bool operator==(const CatalogItem &, const CatalogItem &) = default;
};

std::size_t qHash(const CatalogItem &row, std::size_t seed = 0);

// The fields that CatalogItemsCompanion::insert may be given besides its required values.
struct CatalogItemsCompanionInsertOptions
{
    Value<std::optional<QString>> description{};
    Value<std::optional<QString>> unit{};
    Value<std::optional<qint64>> priceMinor{};
    Value<QString> currency{};
};

// The insert and partial-update record of `catalog_items`: every field absent unless given.
struct CatalogItemsCompanion
{
    Value<qint64> id{};
    Value<QString> kind{};
    Value<QString> name{};
    Value<std::optional<QString>> description{};
    Value<std::optional<QString>> unit{};
    Value<std::optional<qint64>> priceMinor{};
    Value<QString> currency{};

    using InsertOptions = CatalogItemsCompanionInsertOptions;

    // The insert form: the required columns as plain values and the options as given; id always
    // absent, so the database fills them.
    static CatalogItemsCompanion insert(QString kind, QString name, InsertOptions options = {});

    // The present fields in column order; a present null becomes SQL NULL.
    QList<ColumnValue> toColumns() const;
    QString toString() const;

    friend bool operator==(const CatalogItemsCompanion &, const CatalogItemsCompanion &) = default;
};

} // namespace korvik::database
