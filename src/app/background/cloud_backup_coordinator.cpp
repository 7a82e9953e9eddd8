#include "app/background/cloud_backup_coordinator.h"

#include "core/database/app_database.h"

namespace korvik::app::background {

CloudBackupCoordinator::CloudBackupCoordinator(std::shared_ptr<database::AppDatabase> database)
    : m_database(std::move(database))
{
}

QCoro::Task<> CloudBackupCoordinator::retryPending()
{
    if (m_disposed)
        co_return;
    ++m_retryRuns; // STAND-IN: nothing can be pending without cloud storage
    co_return;
}

void CloudBackupCoordinator::dispose()
{
    m_disposed = true;
}

} // namespace korvik::app::background
