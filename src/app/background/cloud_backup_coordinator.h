#pragma once

#include <QCoro/QCoroTask>

#include <memory>

namespace korvik::database {
class AppDatabase;
}

namespace korvik::app::background {

// The cloud-backup coordinator of one workspace.
//
// STAND-IN: there are no cloud providers and no backup settings yet, so nothing is ever
// pending; `retryPending` only records that it ran (and never fails, like the real one).
class CloudBackupCoordinator
{
public:
    explicit CloudBackupCoordinator(std::shared_ptr<database::AppDatabase> database);

    QCoro::Task<> retryPending();
    void dispose();

    int retryRuns() const { return m_retryRuns; }
    bool isDisposed() const { return m_disposed; }

private:
    std::shared_ptr<database::AppDatabase> m_database;
    int m_retryRuns = 0;
    bool m_disposed = false;
};

} // namespace korvik::app::background
