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

struct BackupPreferencesCompanion;

// One row of `backup_preferences`: how the workspace wants its data backed up, and the state of
// the cloud backup. A plain value: fields in CREATE order, a std::optional exactly where the
// column is nullable; stored codes stay text, so every stored value round-trips unchanged.
struct BackupPreference
{
    qint64 id = 0;
    QString storageMode;
    std::optional<QString> selectedProvider;
    QString connectionStatus;
    std::optional<DateTime> lastSuccessfulBackupAt;
    bool backupPending = false;
    std::optional<QString> lastBackupError;
    DateTime updatedAt;

    static constexpr const char *tableName = "backup_preferences";

    // Reads a result row by column name, under "prefix.column" when a prefix is given.
    static BackupPreference fromSqlRow(const SqlRow &row, const QString &tablePrefix = QString());

    // One key per column in column order, every key written, null as JSON null.
    nlohmann::ordered_json toJson(ValueSerializer serializer = ValueSerializer()) const;
    // The columns to write; null nullable fields are left out.
    QList<ColumnValue> toColumns() const;
    // "BackupPreference(field: value, ...)" in column order, null as "null".
    QString toString() const;

    friend bool operator==(const BackupPreference &, const BackupPreference &) = default;
};

std::size_t qHash(const BackupPreference &row, std::size_t seed = 0);

// The fields that BackupPreferencesCompanion::insert may be given besides its required values.
struct BackupPreferencesCompanionInsertOptions
{
    Value<qint64> id{};
    Value<QString> storageMode{};
    Value<std::optional<QString>> selectedProvider{};
    Value<QString> connectionStatus{};
    Value<std::optional<DateTime>> lastSuccessfulBackupAt{};
    Value<bool> backupPending{};
    Value<std::optional<QString>> lastBackupError{};
    Value<DateTime> updatedAt{};
};

// The insert and partial-update record of `backup_preferences`: every field absent unless given.
struct BackupPreferencesCompanion
{
    Value<qint64> id{};
    Value<QString> storageMode{};
    Value<std::optional<QString>> selectedProvider{};
    Value<QString> connectionStatus{};
    Value<std::optional<DateTime>> lastSuccessfulBackupAt{};
    Value<bool> backupPending{};
    Value<std::optional<QString>> lastBackupError{};
    Value<DateTime> updatedAt{};

    using InsertOptions = BackupPreferencesCompanionInsertOptions;

    // The insert form: no field is required; only the options given are present.
    static BackupPreferencesCompanion insert(InsertOptions options = {});

    // The present fields in column order; a present null becomes SQL NULL.
    QList<ColumnValue> toColumns() const;
    QString toString() const;

    friend bool operator==(const BackupPreferencesCompanion &, const BackupPreferencesCompanion &) = default;
};

} // namespace korvik::database
