#pragma once

#include "core/database/sql_value.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <exception>
#include <functional>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace korvik::database {

// One SQLite connection, used from one thread at a time. It prepares each statement once
// and keeps it; SQLite's authorizer reports, at prepare time, every table a statement reads
// or writes (views and triggers included), so the connection knows which tables each
// committed write touched without anyone listing them.
//
// Used by the worker of AppDatabase and, directly, as the small synchronous handle that
// the account checks and the read-only workspace open on the calling thread.
// The rows committed writes touched, by table (SQLite's update hook). A table in `whole`
// changed in a way its row ids do not tell (a REPLACE, a statement that changed more rows than
// the hook named, too many rows to keep): a reader re-reads all of it.
struct RowChanges
{
    QHash<QString, QSet<qint64>> rows;
    QSet<QString> whole;

    bool isWhole(const QString &table) const { return whole.contains(table); }
    QSet<qint64> rowsOf(const QString &table) const { return rows.value(table); }
    void unite(const RowChanges &other);
    void clear()
    {
        rows.clear();
        whole.clear();
    }
    bool isEmpty() const { return rows.isEmpty() && whole.isEmpty(); }
    // More row ids of one table than this are not kept: the table counts as changed whole.
    static constexpr qsizetype kMaxRowsPerTable = 20000;
};

class Connection
{
public:
    // ReadWrite and ReadOnly never create a missing file.
    enum class Mode { ReadOnly, ReadWrite, ReadWriteCreate };
    // A symbolic link at the path itself: followed, or refused. The account checks refuse
    // one: they open a path they resolved and checked, and a link put there afterwards must
    // not lead them elsewhere.
    enum class Links { Follow, Refuse };

    // Opens the file (busy timeout and extended result codes on). Opening alone reads
    // nothing; a file that is not a database fails at the first statement. A file that
    // cannot be opened at all (missing without Create, a refused link, no access) raises
    // FileSystemError; anything else SQLite refuses, SqliteError.
    static std::unique_ptr<Connection> open(const QString &path, Mode mode, Links links = Links::Follow);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    const QString &path() const { return m_path; }
    bool isReadOnly() const { return m_mode == Mode::ReadOnly; }
    // SQLite falls back to a read-only handle when the file cannot be written, without
    // saying so; this tells, right after opening, whether writes can succeed at all.
    bool isWritable() const;
    // How long a statement waits for another connection's lock before it fails with BUSY.
    void setBusyTimeout(int milliseconds);
    static constexpr int kDefaultBusyTimeoutMs = 5000;
    sqlite3 *handle() const { return m_db; }

    struct Prepared;
    // A statement prepared once and kept for the life of the connection; callers that run
    // one statement many times keep the pointer and skip the look-up by text.
    Prepared *statement(const QString &sql) { return &prepare(sql); }
    qint64 execute(Prepared *statement, const QList<SqlValue> &params);

    // Exactly one statement each; more than one (or none) raises ArgumentError.
    qint64 execute(const QString &sql, const QList<SqlValue> &params = {});
    QList<SqlRow> query(const QString &sql, const QList<SqlValue> &params = {});
    // The same rows handed to `visit` one at a time as they are stepped, none kept: for a
    // reader that turns a large result into values of its own.
    void queryEach(const QString &sql, const QList<SqlValue> &params, const std::function<void(const SqlRow &)> &visit);
    qint64 lastInsertRowId() const;
    qint64 changes() const;

    int userVersion();
    void setUserVersion(int version);
    bool inTransaction() const;

    // Explicit transactions of the session; nested begins join the outermost one.
    bool beginTransaction();
    void commitTransaction();
    void rollbackTransaction();
    void markRollbackOnly(std::exception_ptr error);
    int transactionDepth() const { return m_depth; }
    void leaveNested() { --m_depth; }

    // The tables every statement run while tracking read (watch queries).
    void beginReadTracking();
    QSet<QString> endReadTracking();
    // Tables changed by writes committed since the last call; rolled-back writes never
    // show up here.
    QSet<QString> takeCommittedChanges();
    // The rows of those tables, taken with them: call it right after takeCommittedChanges().
    RowChanges takeCommittedRows();

    // The authorizer callback's entry point (public for the C callback only).
    int authorize(int action, const char *arg1, const char *arg2, const char *arg3, const char *arg4);
    void onRollback();
    // The update hook's entry point (public for the C callback only).
    void onRowChange(const char *database, const char *table, qint64 rowid);

    struct Prepared
    {
        sqlite3_stmt *statement = nullptr;
        QSet<QString> reads;
        QSet<QString> writes;
        bool readOnly = true;
        // REPLACE deletes conflicting rows without naming them to the update hook.
        bool replaces = false;
        quint64 notedInGeneration = 0; // writes already among the pending changes
    };

private:
    Connection(sqlite3 *db, QString path, Mode mode);
    Prepared &prepare(const QString &sql);
    void bind(Prepared &prepared, const QList<SqlValue> &params);
    // Steps the statement to its end; rows are collected only when wanted.
    void run(Prepared &prepared, const QList<SqlValue> &params, const std::function<void(SqlRow &&)> *rows);
    [[noreturn]] void fail(int code) const;
    void noteCommitIfAutocommit();

    sqlite3 *m_db = nullptr;
    QString m_path;
    Mode m_mode;
    QHash<QString, Prepared *> m_statements;
    Prepared *m_authTarget = nullptr;
    QSet<QString> m_pendingChanges;
    quint64 m_pendingGeneration = 1; // grows whenever the pending changes are emptied
    QSet<QString> m_committedChanges;
    RowChanges m_statementRows; // named by the hook while the running statement steps
    qint64 m_statementHookCalls = 0;
    RowChanges m_pendingRows;
    RowChanges m_committedRows;
    bool m_tracking = false;
    QSet<QString> m_tracked;
    int m_depth = 0;
    bool m_rollbackOnly = false;
    std::exception_ptr m_rollbackError;
};

// Makes the platform's temporary folder SQLite's folder for temporary files, once per
// process; later calls do nothing. Returns true when this call set it.
bool configureSqliteTemporaryDirectory();
// How many times the folder was set in this process (0 or 1), for checks.
int sqliteTemporaryDirectorySetCount();

} // namespace korvik::database
