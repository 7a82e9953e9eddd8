#pragma once

#include "core/database/connection.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace korvik::account {

// A short-lived handle on one workspace file, for the ownership checks that run on the
// calling thread before (or instead of) the workspace's own worker: a database::Connection,
// so the checks share the busy timeout and the error mapping of every other handle. It
// never follows a link at the path itself. Closed on destruction, on every path out.
class WorkspaceFile
{
public:
    using Mode = database::Connection::Mode;

    // FileSystemError when the file cannot be opened; a file that is no database fails with
    // database::SqliteError at the first read.
    WorkspaceFile(const QString &path, Mode mode);

    // Names of the tables, those SQLite keeps for itself ("sqlite_...") left out.
    QStringList tableNames();
    // The (user_id, authority) pairs of the binding table; a non-text value reads as absent.
    struct BindingRow
    {
        std::optional<QString> userId;
        std::optional<QString> authority;
    };
    QList<BindingRow> bindingRows();
    // The `name` of every row of `companies` (absent for a non-text name).
    QList<std::optional<QString>> companyNames();

    // Binds an empty file to its account in one immediate transaction. False, with nothing
    // written, when the file had tables by the time the write lock was held.
    bool bindIfEmpty(const QString &userId, const QString &authority);

private:
    std::unique_ptr<database::Connection> m_connection;
};

} // namespace korvik::account
