#pragma once

#include "features/backup/domain/backup_dataset.h"
#include "features/backup/domain/backup_document.h"

#include <QCoro/QCoroTask>

#include <QString>

#include <functional>
#include <memory>

namespace korvik::database {
class AppDatabase;
class Session;
} // namespace korvik::database

namespace korvik::platform {
class KnownFolders;
class Clock;
} // namespace korvik::platform

namespace korvik::backup {

struct RestoreAnalysis
{
    ValidatedBackup backup;
    QByteArray currentDataJson; // the compact "data" of the workspace when it was analysed
    bool legacyOwnershipConfirmed = false;

    const BackupDataset &dataset() const { return backup.dataset; }
};

struct RestoreResult
{
    RestoreAnalysis analysis;
    QString preRestorePath;
};

// Writes the safety copy of the state a restore replaces; gives its full path.
using PreRestoreSaver = std::function<QString(const BackupDocument &)>;

// The document of the workspace in the session's current transaction (every row of the 16
// tables and the binding's owner).
BackupDocument readWorkspaceDocument(database::Session &session, const QString &appVersion, const DateTime &createdAt);

// Stores safety copies below the application-support folder, in
// "Trevalo/<owner id>/pre-restore-backups". A copy is written under a temporary name, synced,
// read back and checked, and only then linked to its final name, so a copy under a final
// name is always complete.
class PreRestoreBackupStore
{
public:
    PreRestoreBackupStore(std::shared_ptr<const platform::KnownFolders> folders,
                          std::shared_ptr<const platform::Clock> clock);

    QString save(const BackupDocument &document) const;

private:
    std::shared_ptr<const platform::KnownFolders> m_folders;
    std::shared_ptr<const platform::Clock> m_clock;
};

class BackupService
{
public:
    BackupService(std::shared_ptr<database::AppDatabase> database, QString appVersion,
                  std::function<DateTime()> currentTime, PreRestoreSaver preRestoreSaver,
                  std::shared_ptr<const SefHistoricalReader> sefReader = nullptr);

    QCoro::Task<BackupDocument> createDocument() const;

    // Synchronous; callers run them off the UI thread for large files.
    ValidatedBackup parseAndValidateBytes(const QByteArray &bytes) const;
    ValidatedBackup parseAndValidate(const QString &text) const;

    QCoro::Task<RestoreAnalysis> analyzeRestore(ValidatedBackup backup, bool legacyOwnershipConfirmed) const;
    QCoro::Task<RestoreResult> restoreAnalyzed(RestoreAnalysis analysis) const;

private:
    std::shared_ptr<database::AppDatabase> m_database;
    QString m_appVersion;
    std::function<DateTime()> m_currentTime;
    PreRestoreSaver m_preRestoreSaver;
    std::shared_ptr<const SefHistoricalReader> m_sefReader;
};

// The ownership rule between the workspace's document and a backup's.
void checkOwnership(const BackupDocument &current, const BackupDocument &backup, bool legacyOwnershipConfirmed);

} // namespace korvik::backup
