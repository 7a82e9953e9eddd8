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

struct InvoiceAdvanceAllocationsCompanion;

// One row of `invoice_advance_allocations`: the part of an advance invoice applied to a final
// invoice. A plain value: fields in CREATE order, a std::optional exactly where the column is
// nullable; stored codes stay text, so every stored value round-trips unchanged.
struct InvoiceAdvanceAllocation
{
    qint64 id = 0;
    qint64 finalInvoiceId = 0;
    qint64 advanceInvoiceId = 0;
    qint64 appliedAmountMinor = 0;
    DateTime createdAt;
    std::optional<DateTime> releasedAt;

    static constexpr const char *tableName = "invoice_advance_allocations";

    // The strict reader of the JSON form: unknown keys are ignored; a missing, null or
    // mistyped value of a non-null field throws TypeError, an unreadable date-time
    // FormatError. Date-times may be ISO-8601 text or integer milliseconds.
    static InvoiceAdvanceAllocation fromJson(const nlohmann::ordered_json &json);
    // Reads a result row by column name, under "prefix.column" when a prefix is given.
    static InvoiceAdvanceAllocation fromSqlRow(const SqlRow &row, const QString &tablePrefix = QString());

    // One key per column in column order, every key written, null as JSON null.
    nlohmann::ordered_json toJson(ValueSerializer serializer = ValueSerializer()) const;
    // The columns to write; null nullable fields are left out.
    QList<ColumnValue> toColumns() const;
    // Every field present (a null as a present null) unless nullToAbsent is set.
    InvoiceAdvanceAllocationsCompanion toCompanion(bool nullToAbsent = false) const;
    // "InvoiceAdvanceAllocation(field: value, ...)" in column order, null as "null".
    QString toString() const;

    friend bool operator==(const InvoiceAdvanceAllocation &, const InvoiceAdvanceAllocation &) = default;
};

std::size_t qHash(const InvoiceAdvanceAllocation &row, std::size_t seed = 0);

// The fields that InvoiceAdvanceAllocationsCompanion::insert may be given besides its required values.
struct InvoiceAdvanceAllocationsCompanionInsertOptions
{
    Value<std::optional<DateTime>> releasedAt{};
};

// The insert and partial-update record of `invoice_advance_allocations`: every field absent unless given.
struct InvoiceAdvanceAllocationsCompanion
{
    Value<qint64> id{};
    Value<qint64> finalInvoiceId{};
    Value<qint64> advanceInvoiceId{};
    Value<qint64> appliedAmountMinor{};
    Value<DateTime> createdAt{};
    Value<std::optional<DateTime>> releasedAt{};

    using InsertOptions = InvoiceAdvanceAllocationsCompanionInsertOptions;

    // The insert form: the required columns as plain values and the options as given; id always
    // absent, so the database fills them.
    static InvoiceAdvanceAllocationsCompanion insert(qint64 finalInvoiceId, qint64 advanceInvoiceId,
                                                     qint64 appliedAmountMinor, DateTime createdAt,
                                                     InsertOptions options = {});

    // The present fields in column order; a present null becomes SQL NULL.
    QList<ColumnValue> toColumns() const;
    QString toString() const;

    friend bool operator==(const InvoiceAdvanceAllocationsCompanion &,
                           const InvoiceAdvanceAllocationsCompanion &) = default;
};

} // namespace korvik::database
