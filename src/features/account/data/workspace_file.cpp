/*
 * Answers ownership questions about one SQLite file over a single connection opened in the
 * constructor, and can claim an empty file for an account. The readers copy each row into plain Qt
 * values and treat a column that is not text as missing, not as an error. Claiming reuses the
 * table listing inside its own transaction to decide whether the file is still empty.
 */
#include "features/account/data/workspace_file.h"

#include "core/database/sql_value.h"

namespace korvik::account {

namespace {

std::optional<QString> textValue(const database::SqlValue &value)
{
    // Nothing is converted: an integer 7 gives an absent value, not "7".
    if (const auto *text = std::get_if<QString>(&value))
        return *text;
    return std::nullopt;
}

} // namespace

WorkspaceFile::WorkspaceFile(const QString &path, Mode mode)
    : m_connection(database::Connection::open(path, mode, database::Connection::Links::Refuse))
{
}

QStringList WorkspaceFile::tableNames()
{
    // The prefix is compared with substr because "_" is a wildcard in LIKE: 'sqlite_%' would also
    // drop a table named "sqliteXdata".
    const QList<database::SqlRow> rows = m_connection->query(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type='table' AND substr(name,1,7)<>'sqlite_' ORDER BY name"));
    QStringList names;
    for (const database::SqlRow &row : rows)
        names.append(textValue(row.value(QStringLiteral("name"))).value_or(QString()));
    return names;
}

QList<WorkspaceFile::BindingRow> WorkspaceFile::bindingRows()
{
    const QList<database::SqlRow> rows =
        m_connection->query(QStringLiteral("SELECT user_id,authority FROM account_workspace_binding"));
    QList<BindingRow> bindings;
    for (const database::SqlRow &row : rows)
        bindings.append(BindingRow{textValue(row.value(QStringLiteral("user_id"))),
                                   textValue(row.value(QStringLiteral("authority")))});
    return bindings;
}

QList<std::optional<QString>> WorkspaceFile::companyNames()
{
    // Naming setup_completed makes the query fail on a table without that column, although only
    // the name is returned.
    const QList<database::SqlRow> rows =
        m_connection->query(QStringLiteral("SELECT name,setup_completed FROM companies"));
    QList<std::optional<QString>> names;
    for (const database::SqlRow &row : rows)
        names.append(textValue(row.value(QStringLiteral("name"))));
    return names;
}

bool WorkspaceFile::bindIfEmpty(const QString &userId, const QString &authority)
{
    m_connection->beginTransaction();
    try {
        // Checked again under the write lock: another process may have bound the file between
        // our first look and the lock.
        if (!tableNames().isEmpty()) {
            m_connection->rollbackTransaction();
            return false;
        }
        // The key can only be 1, so the table holds at most one binding. SQLite creates tables
        // transactionally: if the insert fails, the rollback removes the table too, and the file
        // does not end up non-empty without an owner.
        m_connection->execute(QStringLiteral("CREATE TABLE account_workspace_binding (singleton INTEGER PRIMARY KEY "
                                             "CHECK(singleton=1), workspace_id TEXT NOT NULL, authority TEXT NOT NULL, "
                                             "user_id TEXT NOT NULL)"));
        // The values follow the column order, so the user id fills both workspace_id and user_id.
        m_connection->execute(QStringLiteral("INSERT INTO account_workspace_binding VALUES(1,?,?,?)"),
                              {userId, authority, userId});
        m_connection->commitTransaction();
        return true;
    } catch (...) {
        // A failed COMMIT has rolled back already; the original failure is the one to report.
        if (m_connection->inTransaction())
            m_connection->rollbackTransaction();
        throw;
    }
}

} // namespace korvik::account
