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

struct KpoEntriesCompanion;

// One row of `kpo_entries`: the turnover-book (KPO) entry of one issued invoice. A plain value:
// fields in CREATE order, a std::optional exactly where the column is nullable; stored codes stay
// text, so every stored value round-trips unchanged.
struct KpoEntry
{
    std::optional<qint64> productAmountMinor;
    qint64 id = 0;
    qint64 invoiceId = 0;
    qint64 entryNumber = 0;
    DateTime entryDate;
    QString documentNumber;
    QString description;
    qint64 amountMinor = 0;
    bool isVoided = false;
    std::optional<DateTime> voidedAt;
    DateTime createdAt;
    DateTime updatedAt;

    static constexpr const char *tableName = "kpo_entries";

    // The strict reader of the JSON form: unknown keys are ignored; a missing, null or
    // mistyped value of a non-null field throws TypeError, an unreadable date-time
    // FormatError. Date-times may be ISO-8601 text or integer milliseconds.
    static KpoEntry fromJson(const nlohmann::ordered_json &json);
    // Reads a result row by column name, under "prefix.column" when a prefix is given.
    static KpoEntry fromSqlRow(const SqlRow &row, const QString &tablePrefix = QString());

    // One key per column in column order, every key written, null as JSON null.
    nlohmann::ordered_json toJson(ValueSerializer serializer = ValueSerializer()) const;
    // The columns to write; null nullable fields are left out.
    QList<ColumnValue> toColumns() const;
    // Every field present (a null as a present null) unless nullToAbsent is set.
    KpoEntriesCompanion toCompanion(bool nullToAbsent = false) const;
    // The same entry under another entry date (the book shows each entry under the
    // current issue date of its invoice).
    KpoEntry copyWith(DateTime newEntryDate) const;
    // "KpoEntry(field: value, ...)" in column order, null as "null".
    QString toString() const;

    friend bool operator==(const KpoEntry &, const KpoEntry &) = default;
};

std::size_t qHash(const KpoEntry &row, std::size_t seed = 0);

// The fields that KpoEntriesCompanion::insert may be given besides its required values.
struct KpoEntriesCompanionInsertOptions
{
    Value<std::optional<qint64>> productAmountMinor{};
};

// The insert and partial-update record of `kpo_entries`: every field absent unless given.
struct KpoEntriesCompanion
{
    Value<std::optional<qint64>> productAmountMinor{};
    Value<qint64> id{};
    Value<qint64> invoiceId{};
    Value<qint64> entryNumber{};
    Value<DateTime> entryDate{};
    Value<QString> documentNumber{};
    Value<QString> description{};
    Value<qint64> amountMinor{};
    Value<bool> isVoided{};
    Value<std::optional<DateTime>> voidedAt{};
    Value<DateTime> createdAt{};
    Value<DateTime> updatedAt{};

    using InsertOptions = KpoEntriesCompanionInsertOptions;

    // The insert form: the required columns as plain values and the options as given; id, isVoided,
    // voidedAt, createdAt, updatedAt always absent, so the database fills them.
    static KpoEntriesCompanion insert(qint64 invoiceId, qint64 entryNumber, DateTime entryDate, QString documentNumber,
                                      QString description, qint64 amountMinor, InsertOptions options = {});

    // The present fields in column order; a present null becomes SQL NULL.
    QList<ColumnValue> toColumns() const;
    QString toString() const;

    friend bool operator==(const KpoEntriesCompanion &, const KpoEntriesCompanion &) = default;
};

} // namespace korvik::database
