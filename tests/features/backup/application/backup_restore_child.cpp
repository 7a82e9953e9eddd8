// The kill test's child: restores one backup file over a workspace file until it is killed
// or done. Prints "ready" before it starts and "done" when the restore committed.
//
//     backup_restore_child <workspace file> <backup file> <safety-copy root>

#include "task_wait.h"

#include "core/database/app_database.h"
#include "core/platform/clock.h"
#include "core/platform/known_folders.h"
#include "features/backup/application/backup_service.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

using namespace korvik;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 4)
        return 2;
    const QString workspace = QString::fromLocal8Bit(argv[1]);
    QFile file(QString::fromLocal8Bit(argv[2]));
    if (!file.open(QIODevice::ReadOnly))
        return 3;
    const QByteArray bytes = file.readAll();
    std::shared_ptr<database::AppDatabase> db = database::AppDatabase::atPath(workspace);
    auto clock = std::make_shared<platform::SystemClock>();
    auto store = std::make_shared<backup::PreRestoreBackupStore>(
        std::make_shared<platform::RootedKnownFolders>(QString::fromLocal8Bit(argv[3])), clock);
    auto now = [clock] { return clock->now(); };
    auto save = [store](const backup::BackupDocument &document) { return store->save(document); };
    backup::BackupService service(db, QStringLiteral("1.0.0+1"), now, save);
    std::printf("ready\n");
    std::fflush(stdout);
    try {
        const backup::ValidatedBackup backup = service.parseAndValidateBytes(bytes);
        const backup::RestoreAnalysis analysis = testsupport::waitForTask(service.analyzeRestore(backup, false));
        testsupport::waitForTask(service.restoreAnalyzed(analysis));
    } catch (const Error &error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    }
    std::printf("done\n");
    std::fflush(stdout);
    return 0;
}
