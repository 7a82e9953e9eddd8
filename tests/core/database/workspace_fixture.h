/*
 * Gives a test a migrated workspace database in a temporary directory, a session over it, and
 * short helpers that build column values from literals.
 */
#pragma once

#include "core/database/connection.h"
#include "core/database/session.h"
#include "core/database/workspace_migrator.h"

#include <QTemporaryDir>

#include <memory>

namespace korvik::database::testing {

// A fresh workspace file at the current schema, opened synchronously on the test's thread.
struct WorkspaceFixture
{
    // Members are destroyed in reverse order: the session, then the connection, then the directory
    // with the file; path is built from dir, so dir must be declared first.
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("korvik_app.sqlite"));
    std::unique_ptr<Connection> connection;
    std::unique_ptr<Session> session;

    WorkspaceFixture()
    {
        connection = Connection::open(path, Connection::Mode::ReadWriteCreate);
        WorkspaceMigrator().open(*connection);
        session = std::make_unique<Session>(*connection);
    }

    // The name goes into the SQL unquoted, so it must be a plain table name.
    qint64 count(const QString &table)
    {
        return session->rawSelect(QStringLiteral("SELECT count(*) AS n FROM ") + table)
            .first()
            .requireInteger(QStringLiteral("n"));
    }
};

inline ColumnValue cv(const char *column, SqlValue value)
{
    return ColumnValue{QString::fromLatin1(column), std::move(value)};
}
inline SqlValue txt(const char *text)
{
    return SqlValue{QString::fromUtf8(text)};
}
inline SqlValue num(qint64 value)
{
    return SqlValue{value};
}

} // namespace korvik::database::testing
