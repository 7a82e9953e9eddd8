#pragma once

#include "core/database/connection.h"
#include "core/database/session.h"
#include "core/database/workspace_migrator.h"

#include <QTemporaryDir>

#include <memory>

namespace korvik::testsupport {

// A fresh workspace file at the current schema in a temporary folder, opened synchronously
// on the test's thread: for tests of the SQL layer itself. Tests of a service or a
// repository use AccountWorkspaceFixture (account_workspace_fixture.h), which opens the
// workspace the way the program does. Link korvik_testsupport_workspace.
struct WorkspaceFixture
{
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("korvik_app.sqlite"));
    std::unique_ptr<database::Connection> connection;
    std::unique_ptr<database::Session> session;

    WorkspaceFixture()
    {
        connection = database::Connection::open(path, database::Connection::Mode::ReadWriteCreate);
        database::WorkspaceMigrator().open(*connection);
        session = std::make_unique<database::Session>(*connection);
    }

    qint64 count(const QString &table)
    {
        return session->rawSelect(QStringLiteral("SELECT count(*) AS n FROM ") + table)
            .first()
            .requireInteger(QStringLiteral("n"));
    }
};

// Short forms for the column values of raw writes.
inline database::ColumnValue cv(const char *column, database::SqlValue value)
{
    return database::ColumnValue{QString::fromLatin1(column), std::move(value)};
}
inline database::SqlValue txt(const char *text)
{
    return database::SqlValue{QString::fromUtf8(text)};
}
inline database::SqlValue num(qint64 value)
{
    return database::SqlValue{value};
}

} // namespace korvik::testsupport
