// A child process for the catch-up kill test: opens the workspace file, prints "start", runs
// one catch-up of every obligation up to 05.06.2025 and prints "done" once it has committed.

#include "core/database/connection.h"
#include "core/database/session.h"
#include "core/database/workspace_migrator.h"
#include "features/taxes/application/tax_service.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    using namespace korvik;
    auto connection =
        database::Connection::open(QString::fromLocal8Bit(argv[1]), database::Connection::Mode::ReadWrite);
    database::WorkspaceMigrator().open(*connection);
    database::Session session(*connection);
    std::puts("start");
    std::fflush(stdout);
    const int inserted = taxes::TaxService::ensureGeneratedPeriods(session, DateTime::local(2025, 6, 5, 10));
    std::printf("done %d\n", inserted);
    std::fflush(stdout);
    return 0;
}
