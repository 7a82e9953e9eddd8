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

struct TaxObligationsCompanion;

// One row of `tax_obligations`: one tax obligation of the trader. A plain value: fields in CREATE
// order, a std::optional exactly where the column is nullable; stored codes stay text, so every
// stored value round-trips unchanged.
struct TaxObligation
{
    std::optional<QString> scheduleJson;
    qint64 id = 0;
    QString name;
    QString recurrenceType;
    bool active = false;
    DateTime validFrom;
    std::optional<qint64> annualDueMonth;
    std::optional<qint64> annualDueDay;
    std::optional<DateTime> oneTimeDueDate;
    DateTime createdAt;
    DateTime updatedAt;

    static constexpr const char *tableName = "tax_obligations";

    // The strict reader of the JSON form: unknown keys are ignored; a missing, null or
    // mistyped value of a non-null field throws TypeError, an unreadable date-time
    // FormatError. Date-times may be ISO-8601 text or integer milliseconds.
    static TaxObligation fromJson(const nlohmann::ordered_json &json);
    // Reads a result row by column name, under "prefix.column" when a prefix is given.
    static TaxObligation fromSqlRow(const SqlRow &row, const QString &tablePrefix = QString());

    // One key per column in column order, every key written, null as JSON null.
    nlohmann::ordered_json toJson(ValueSerializer serializer = ValueSerializer()) const;
    // The columns to write; null nullable fields are left out.
    QList<ColumnValue> toColumns() const;
    // Every field present (a null as a present null) unless nullToAbsent is set.
    TaxObligationsCompanion toCompanion(bool nullToAbsent = false) const;
    // "TaxObligation(field: value, ...)" in column order, null as "null".
    QString toString() const;

    friend bool operator==(const TaxObligation &, const TaxObligation &) = default;
};

std::size_t qHash(const TaxObligation &row, std::size_t seed = 0);

// The fields that TaxObligationsCompanion::insert may be given besides its required values.
struct TaxObligationsCompanionInsertOptions
{
    Value<std::optional<QString>> scheduleJson{};
    Value<std::optional<qint64>> annualDueMonth{};
    Value<std::optional<qint64>> annualDueDay{};
    Value<std::optional<DateTime>> oneTimeDueDate{};
    Value<DateTime> createdAt{};
    Value<DateTime> updatedAt{};
};

// The insert and partial-update record of `tax_obligations`: every field absent unless given.
struct TaxObligationsCompanion
{
    Value<std::optional<QString>> scheduleJson{};
    Value<qint64> id{};
    Value<QString> name{};
    Value<QString> recurrenceType{};
    Value<bool> active{};
    Value<DateTime> validFrom{};
    Value<std::optional<qint64>> annualDueMonth{};
    Value<std::optional<qint64>> annualDueDay{};
    Value<std::optional<DateTime>> oneTimeDueDate{};
    Value<DateTime> createdAt{};
    Value<DateTime> updatedAt{};

    using InsertOptions = TaxObligationsCompanionInsertOptions;

    // The insert form: the required columns as plain values and the options as given; id, active
    // always absent, so the database fills them.
    static TaxObligationsCompanion insert(QString name, QString recurrenceType, DateTime validFrom,
                                          InsertOptions options = {});

    // The present fields in column order; a present null becomes SQL NULL.
    QList<ColumnValue> toColumns() const;
    QString toString() const;

    friend bool operator==(const TaxObligationsCompanion &, const TaxObligationsCompanion &) = default;
};

} // namespace korvik::database
