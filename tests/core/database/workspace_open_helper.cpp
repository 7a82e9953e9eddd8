// A second program for the concurrency tests: opens one workspace file the way the
// database worker does, at a given moment, and reports on its output.
//
//     workspace_open_helper <path> <start at, milliseconds since the epoch>
//
// Exit code 0 and "opened created=<0|1> upgraded=<0|1>", or 1 and "failed <kind>: <text>".

#include "core/database/connection.h"
#include "core/database/migrations/workspace_upgrade.h"
#include "core/database/workspace_migrator.h"
#include "core/errors/errors.h"

#include <QDateTime>
#include <QString>
#include <QThread>

#include <cstdio>

int main(int argc, char *argv[])
{
    using namespace korvik::database;
    if (argc != 3) {
        std::fputs("usage: workspace_open_helper <path> <start at ms>\n", stderr);
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const qint64 startAt = QByteArray(argv[2]).toLongLong();
    // Sleep most of the way, then spin: the processes should reach the file together.
    while (QDateTime::currentMSecsSinceEpoch() < startAt - 20)
        QThread::msleep(5);
    while (QDateTime::currentMSecsSinceEpoch() < startAt) {
    }
    try {
        auto connection = Connection::open(path, Connection::Mode::ReadWriteCreate);
        const OpenReport report = WorkspaceMigrator(migrations::workspaceUpgradeSteps()).open(*connection);
        std::printf("opened created=%d upgraded=%d\n", int(report.created), int(report.upgraded));
        return 0;
    } catch (const korvik::Error &e) {
        std::printf("failed %s: %s\n", e.kind().toUtf8().constData(), e.message().toUtf8().constData());
    } catch (const std::exception &e) {
        std::printf("failed %s\n", e.what());
    }
    return 1;
}
