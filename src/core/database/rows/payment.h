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

struct PaymentsCompanion;

// One row of `payments`: one payment received for a document. A plain value: fields in CREATE
// order, a std::optional exactly where the column is nullable; stored codes stay text, so every
// stored value round-trips unchanged.
struct Payment
{
    qint64 id = 0;
    qint64 invoiceId = 0;
    std::optional<DateTime> paidOn;
    qint64 amountMinor = 0;
    QString method;
    std::optional<QString> note;
    DateTime createdAt;

    static constexpr const char *tableName = "payments";

    // The strict reader of the JSON form: unknown keys are ignored; a missing, null or
    // mistyped value of a non-null field throws TypeError, an unreadable date-time
    // FormatError. Date-times may be ISO-8601 text or integer milliseconds.
    static Payment fromJson(const nlohmann::ordered_json &json);
    // Reads a result row by column name, under "prefix.column" when a prefix is given.
    static Payment fromSqlRow(const SqlRow &row, const QString &tablePrefix = QString());

    // One key per column in column order, every key written, null as JSON null.
    nlohmann::ordered_json toJson(ValueSerializer serializer = ValueSerializer()) const;
    // The columns to write; null nullable fields are left out.
    QList<ColumnValue> toColumns() const;
    // Every field present (a null as a present null) unless nullToAbsent is set.
    PaymentsCompanion toCompanion(bool nullToAbsent = false) const;
    // "Payment(field: value, ...)" in column order, null as "null".
    QString toString() const;

    friend bool operator==(const Payment &, const Payment &) = default;
};

std::size_t qHash(const Payment &row, std::size_t seed = 0);

// The fields that PaymentsCompanion::insert may be given besides its required values.
struct PaymentsCompanionInsertOptions
{
    Value<std::optional<DateTime>> paidOn{};
    Value<QString> method{};
    Value<std::optional<QString>> note{};
};

// The insert and partial-update record of `payments`: every field absent unless given.
struct PaymentsCompanion
{
    Value<qint64> id{};
    Value<qint64> invoiceId{};
    Value<std::optional<DateTime>> paidOn{};
    Value<qint64> amountMinor{};
    Value<QString> method{};
    Value<std::optional<QString>> note{};
    Value<DateTime> createdAt{};

    using InsertOptions = PaymentsCompanionInsertOptions;

    // The insert form: the required columns as plain values and the options as given; id, createdAt
    // always absent, so the database fills them.
    static PaymentsCompanion insert(qint64 invoiceId, qint64 amountMinor, InsertOptions options = {});

    // The present fields in column order; a present null becomes SQL NULL.
    QList<ColumnValue> toColumns() const;
    QString toString() const;

    friend bool operator==(const PaymentsCompanion &, const PaymentsCompanion &) = default;
};

} // namespace korvik::database
