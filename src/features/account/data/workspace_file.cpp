#include "features/account/data/workspace_file.h"

#include "core/database/database_errors.h"

#include <sqlite3.h>

#include <memory>

namespace korvik::account {

namespace {

struct StatementDeleter
{
    void operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

std::optional<QString> textColumn(sqlite3_stmt *statement, int column)
{
    if (sqlite3_column_type(statement, column) != SQLITE_TEXT)
        return std::nullopt;
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(statement, column));
}

} // namespace

WorkspaceFile::WorkspaceFile(const QString &path, Mode mode)
{
    const int flags = (mode == Mode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) |
                      SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_PRIVATECACHE;
    const int code = sqlite3_open_v2(path.toUtf8().constData(), &m_db, flags, nullptr);
    if (code != SQLITE_OK) {
        const QString message =
            m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(code));
        const int extended = m_db ? sqlite3_extended_errcode(m_db) : code;
        sqlite3_close(m_db);
        m_db = nullptr;
        throw database::SqliteError(message, code, extended);
    }
    sqlite3_extended_result_codes(m_db, 1);
    // Another process may be binding the same new file; wait for its lock rather than fail.
    sqlite3_busy_timeout(m_db, 5000);
}

WorkspaceFile::~WorkspaceFile()
{
    sqlite3_close(m_db);
}

void WorkspaceFile::fail(int code)
{
    throw database::SqliteError(QString::fromUtf8(sqlite3_errmsg(m_db)), code & 0xff, sqlite3_extended_errcode(m_db));
}

QStringList WorkspaceFile::tableNames()
{
    sqlite3_stmt *raw = nullptr;
    int code = sqlite3_prepare_v2(
        m_db, "SELECT name FROM sqlite_master WHERE type='table' AND substr(name,1,7)<>'sqlite_' ORDER BY name", -1,
        &raw, nullptr);
    Statement statement(raw);
    if (code != SQLITE_OK)
        fail(code);
    QStringList names;
    while ((code = sqlite3_step(raw)) == SQLITE_ROW)
        names.append(textColumn(raw, 0).value_or(QString()));
    if (code != SQLITE_DONE)
        fail(code);
    return names;
}

QList<WorkspaceFile::BindingRow> WorkspaceFile::bindingRows()
{
    sqlite3_stmt *raw = nullptr;
    int code = sqlite3_prepare_v2(m_db, "SELECT user_id,authority FROM account_workspace_binding", -1, &raw, nullptr);
    Statement statement(raw);
    if (code != SQLITE_OK)
        fail(code);
    QList<BindingRow> rows;
    while ((code = sqlite3_step(raw)) == SQLITE_ROW)
        rows.append(BindingRow{textColumn(raw, 0), textColumn(raw, 1)});
    if (code != SQLITE_DONE)
        fail(code);
    return rows;
}

QList<std::optional<QString>> WorkspaceFile::companyNames()
{
    sqlite3_stmt *raw = nullptr;
    int code = sqlite3_prepare_v2(m_db, "SELECT name,setup_completed FROM companies", -1, &raw, nullptr);
    Statement statement(raw);
    if (code != SQLITE_OK)
        fail(code);
    QList<std::optional<QString>> names;
    while ((code = sqlite3_step(raw)) == SQLITE_ROW)
        names.append(textColumn(raw, 0));
    if (code != SQLITE_DONE)
        fail(code);
    return names;
}

void WorkspaceFile::execute(const char *sql)
{
    const int code = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    if (code != SQLITE_OK)
        fail(code);
}

void WorkspaceFile::insertBinding(const QString &userId, const QString &authority)
{
    sqlite3_stmt *raw = nullptr;
    int code = sqlite3_prepare_v2(m_db, "INSERT INTO account_workspace_binding VALUES(1,?,?,?)", -1, &raw, nullptr);
    Statement statement(raw);
    if (code != SQLITE_OK)
        fail(code);
    const QByteArray user = userId.toUtf8();
    const QByteArray auth = authority.toUtf8();
    sqlite3_bind_text(raw, 1, user.constData(), int(user.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(raw, 2, auth.constData(), int(auth.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(raw, 3, user.constData(), int(user.size()), SQLITE_TRANSIENT);
    code = sqlite3_step(raw);
    if (code != SQLITE_DONE)
        fail(code);
}

} // namespace korvik::account
