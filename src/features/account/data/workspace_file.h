#pragma once

#include <QString>
#include <QStringList>

#include <optional>

struct sqlite3;

namespace korvik::account {

// A short-lived SQLite handle on one workspace file, for the ownership checks that run on
// the calling thread before (or instead of) the workspace's own worker. Closed on
// destruction, on every path out.
class WorkspaceFile
{
public:
    enum class Mode { ReadWriteCreate, ReadOnly };

    // Throws database::SqliteError when SQLite cannot open the file.
    WorkspaceFile(const QString &path, Mode mode);
    ~WorkspaceFile();
    WorkspaceFile(const WorkspaceFile &) = delete;
    WorkspaceFile &operator=(const WorkspaceFile &) = delete;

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

    // Statements without results; failures throw database::SqliteError.
    void execute(const char *sql);
    void insertBinding(const QString &userId, const QString &authority);

private:
    [[noreturn]] void fail(int code);

    sqlite3 *m_db = nullptr;
};

} // namespace korvik::account
