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

struct TaxReferencesCompanion;

// One row of `tax_references`: the payment reference of a tax decision in one year. A plain value:
// fields in CREATE order, a std::optional exactly where the column is nullable; stored codes stay
// text, so every stored value round-trips unchanged.
struct TaxReference
{
    qint64 id = 0;
    qint64 decisionId = 0;
    qint64 referenceYear = 0;
    QString referenceNumber;

    static constexpr const char *tableName = "tax_references";

    // The strict reader of the JSON form: unknown keys are ignored; a missing, null or
    // mistyped value of a non-null field throws TypeError, an unreadable date-time
    // FormatError. Date-times may be ISO-8601 text or integer milliseconds.
    static TaxReference fromJson(const nlohmann::ordered_json &json);
    // Reads a result row by column name, under "prefix.column" when a prefix is given.
    static TaxReference fromSqlRow(const SqlRow &row, const QString &tablePrefix = QString());

    // One key per column in column order, every key written, null as JSON null.
    nlohmann::ordered_json toJson(ValueSerializer serializer = ValueSerializer()) const;
    // The columns to write; null nullable fields are left out.
    QList<ColumnValue> toColumns() const;
    // Every field present (a null as a present null) unless nullToAbsent is set.
    TaxReferencesCompanion toCompanion(bool nullToAbsent = false) const;
    // "TaxReference(field: value, ...)" in column order, null as "null".
    QString toString() const;

    friend bool operator==(const TaxReference &, const TaxReference &) = default;
};

std::size_t qHash(const TaxReference &row, std::size_t seed = 0);

// The fields that TaxReferencesCompanion::insert may be given besides its required values.
struct TaxReferencesCompanionInsertOptions
{
    Value<qint64> id{};
};

// The insert and partial-update record of `tax_references`: every field absent unless given.
struct TaxReferencesCompanion
{
    Value<qint64> id{};
    Value<qint64> decisionId{};
    Value<qint64> referenceYear{};
    Value<QString> referenceNumber{};

    using InsertOptions = TaxReferencesCompanionInsertOptions;

    // The insert form: the required columns as plain values and the options as given.
    static TaxReferencesCompanion insert(qint64 decisionId, qint64 referenceYear, QString referenceNumber,
                                         InsertOptions options = {});

    // The present fields in column order; a present null becomes SQL NULL.
    QList<ColumnValue> toColumns() const;
    QString toString() const;

    friend bool operator==(const TaxReferencesCompanion &, const TaxReferencesCompanion &) = default;
};

} // namespace korvik::database
