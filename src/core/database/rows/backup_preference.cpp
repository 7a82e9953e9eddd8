/*
 * Turns backup_preferences rows into SQL columns, JSON, text and hashes, and reads them back from
 * query results. One field list ties each JSON key and column name to the matching members of the
 * row and of its companion, and the conversions pass that list to the rowcodec templates. Only
 * insert names the fields itself, so a new column has to appear both there and in the list.
 */
#include "core/database/rows/backup_preference.h"

#include "core/database/rows/row_codec.h"

namespace korvik::database {

namespace {

using R = BackupPreference;
using C = BackupPreferencesCompanion;

// The tuple is built on the first call, which C++ guarantees to be thread-safe, and is then shared
// by reference. A member left out here would drop out of columns, JSON, text and hash alike, while
// the defaulted operator== would still compare it.
const auto &fields()
{
    static const auto list = std::make_tuple(
        rowcodec::field("id", "id", &R::id, &C::id),
        rowcodec::field("storageMode", "storage_mode", &R::storageMode, &C::storageMode),
        rowcodec::field("selectedProvider", "selected_provider", &R::selectedProvider, &C::selectedProvider),
        rowcodec::field("connectionStatus", "connection_status", &R::connectionStatus, &C::connectionStatus),
        rowcodec::field("lastSuccessfulBackupAt", "last_successful_backup_at", &R::lastSuccessfulBackupAt,
                        &C::lastSuccessfulBackupAt),
        rowcodec::field("backupPending", "backup_pending", &R::backupPending, &C::backupPending),
        rowcodec::field("lastBackupError", "last_backup_error", &R::lastBackupError, &C::lastBackupError),
        rowcodec::field("updatedAt", "updated_at", &R::updatedAt, &C::updatedAt));
    return list;
}

} // namespace

BackupPreference BackupPreference::fromSqlRow(const SqlRow &row, const QString &tablePrefix)
{
    return rowcodec::fromSqlRow<R>(row, tablePrefix, fields());
}

nlohmann::ordered_json BackupPreference::toJson(ValueSerializer serializer) const
{
    return rowcodec::toJson(*this, fields(), serializer);
}

QList<ColumnValue> BackupPreference::toColumns() const
{
    return rowcodec::rowColumns(*this, fields());
}

QString BackupPreference::toString() const
{
    return rowcodec::rowText("BackupPreference", *this, fields());
}

std::size_t qHash(const BackupPreference &row, std::size_t seed)
{
    return rowcodec::rowHash(row, fields(), seed);
}

// Each field is optional here, the id included. With only backupPending given, toColumns yields
// the single column backup_pending; with no options it yields an empty list.
BackupPreferencesCompanion BackupPreferencesCompanion::insert(InsertOptions options)
{
    BackupPreferencesCompanion companion;
    companion.id = std::move(options.id);
    companion.storageMode = std::move(options.storageMode);
    companion.selectedProvider = std::move(options.selectedProvider);
    companion.connectionStatus = std::move(options.connectionStatus);
    companion.lastSuccessfulBackupAt = std::move(options.lastSuccessfulBackupAt);
    companion.backupPending = std::move(options.backupPending);
    companion.lastBackupError = std::move(options.lastBackupError);
    companion.updatedAt = std::move(options.updatedAt);
    return companion;
}

QList<ColumnValue> BackupPreferencesCompanion::toColumns() const
{
    return rowcodec::companionColumns(*this, fields());
}

QString BackupPreferencesCompanion::toString() const
{
    return rowcodec::companionText("BackupPreferencesCompanion", *this, fields());
}

} // namespace korvik::database
