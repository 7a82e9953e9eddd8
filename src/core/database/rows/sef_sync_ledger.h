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

struct SefSyncLedgersCompanion;

// One row of `sef_sync_ledgers`: the ledger of the incremental SEF history sync of one company and
// environment. A plain value: fields in CREATE order, a std::optional exactly where the column is
// nullable; stored codes stay text, so every stored value round-trips unchanged.
struct SefSyncLedger
{
    qint64 companyId = 0;
    QString environment;
    QString supplierTaxId;
    QString documentsJson;
    DateTime historyFrom;
    DateTime completedThrough;
    DateTime checkedAt;

    static constexpr const char *tableName = "sef_sync_ledgers";

    // The strict reader of the JSON form: unknown keys are ignored; a missing, null or
    // mistyped value of a non-null field throws TypeError, an unreadable date-time
    // FormatError. Date-times may be ISO-8601 text or integer milliseconds.
    static SefSyncLedger fromJson(const nlohmann::ordered_json &json);
    // Reads a result row by column name, under "prefix.column" when a prefix is given.
    static SefSyncLedger fromSqlRow(const SqlRow &row, const QString &tablePrefix = QString());

    // One key per column in column order, every key written, null as JSON null.
    nlohmann::ordered_json toJson(ValueSerializer serializer = ValueSerializer()) const;
    // The columns to write; null nullable fields are left out.
    QList<ColumnValue> toColumns() const;
    // Every field present (a null as a present null) unless nullToAbsent is set.
    SefSyncLedgersCompanion toCompanion(bool nullToAbsent = false) const;
    // "SefSyncLedger(field: value, ...)" in column order, null as "null".
    QString toString() const;

    friend bool operator==(const SefSyncLedger &, const SefSyncLedger &) = default;
};

std::size_t qHash(const SefSyncLedger &row, std::size_t seed = 0);

// The insert and partial-update record of `sef_sync_ledgers`: every field absent unless given.
struct SefSyncLedgersCompanion
{
    Value<qint64> companyId{};
    Value<QString> environment{};
    Value<QString> supplierTaxId{};
    Value<QString> documentsJson{};
    Value<DateTime> historyFrom{};
    Value<DateTime> completedThrough{};
    Value<DateTime> checkedAt{};
    // SQLite's row id; never set by the program and never written.
    Value<qint64> rowid{};

    // The insert form: the required columns as plain values and the options as given.
    static SefSyncLedgersCompanion insert(qint64 companyId, QString environment, QString supplierTaxId,
                                          QString documentsJson, DateTime historyFrom, DateTime completedThrough,
                                          DateTime checkedAt);

    // The present fields in column order; a present null becomes SQL NULL.
    QList<ColumnValue> toColumns() const;
    QString toString() const;

    friend bool operator==(const SefSyncLedgersCompanion &, const SefSyncLedgersCompanion &) = default;
};

} // namespace korvik::database
