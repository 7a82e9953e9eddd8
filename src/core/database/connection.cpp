/*
 * Runs SQL through a cache of prepared statements and works out which tables and rows the
 * committed writes touched. Preparing a statement records its tables through the authorizer, and
 * stepping it gathers row ids through the update hook. Both go into pending sets, which move to
 * the committed sets once SQLite is back in autocommit and are dropped on rollback; the take calls
 * then empty the committed sets. The C callbacks hold the connection's address as their context,
 * so the object must not move while its handle is open.
 */
#include "core/database/connection.h"

#include "core/database/database_errors.h"

#include <QDir>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <sqlite3.h>

#include <atomic>
#include <mutex>

Q_LOGGING_CATEGORY(lcConnection, "korvik.database.connection")

namespace korvik::database {

namespace {

int authorizerCallback(void *self, int action, const char *a1, const char *a2, const char *a3, const char *a4)
{
    return static_cast<Connection *>(self)->authorize(action, a1, a2, a3, a4);
}

void rollbackCallback(void *self)
{
    static_cast<Connection *>(self)->onRollback();
}

void updateHookCallback(void *self, int, const char *database, const char *table, sqlite3_int64 rowid)
{
    static_cast<Connection *>(self)->onRowChange(database, table, rowid);
}

// Tells whether the text after the first statement can be ignored. A null tail passes, but an SQL
// comment does not: "SELECT 1; -- x" gives false at the first dash.
bool onlyTrailingNoise(const char *tail)
{
    for (const char *p = tail; p && *p; ++p) {
        if (*p == ';' || *p == ' ' || *p == '\n' || *p == '\t' || *p == '\r')
            continue;
        return false;
    }
    return true;
}

std::atomic<int> g_tempDirectorySetCount{0};

} // namespace

bool configureSqliteTemporaryDirectory()
{
    static std::once_flag once;
    bool setNow = false;
    // An empty folder also uses up the once flag: later calls do not try again, and the count
    // stays 0.
    std::call_once(once, [&setNow] {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
        if (folder.isEmpty())
            return;
        const QByteArray native = QDir::toNativeSeparators(folder).toUtf8();
        // SQLite documents this global as the way to choose the folder; it must be set
        // before any connection uses it and memory from sqlite3_mprintf.
        sqlite3_temp_directory = sqlite3_mprintf("%s", native.constData());
        g_tempDirectorySetCount.fetch_add(1);
        setNow = true;
    });
    return setNow;
}

int sqliteTemporaryDirectorySetCount()
{
    return g_tempDirectorySetCount.load();
}

std::unique_ptr<Connection> Connection::open(const QString &path, Mode mode, Links links)
{
    int flags = SQLITE_OPEN_FULLMUTEX;
    if (links == Links::Refuse)
        flags |= SQLITE_OPEN_NOFOLLOW;
    switch (mode) {
    case Mode::ReadOnly:
        flags |= SQLITE_OPEN_READONLY;
        break;
    case Mode::ReadWrite:
        flags |= SQLITE_OPEN_READWRITE;
        break;
    case Mode::ReadWriteCreate:
        flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        break;
    }
    sqlite3 *db = nullptr;
    const QByteArray file = QDir::toNativeSeparators(path).toUtf8();
    const int rc = sqlite3_open_v2(file.constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still yields a handle, which holds the error text and must be
        // closed. Text and extended code are copied out before that; with no handle only rc is
        // left.
        const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        const int extended = db ? sqlite3_extended_errcode(db) : rc;
        sqlite3_close_v2(db);
        // The low byte is the primary code: the extended code 526 gives 526 & 0xff = 14, which is
        // SQLITE_CANTOPEN.
        if ((rc & 0xff) == SQLITE_CANTOPEN)
            throw FileSystemError(QStringLiteral("Datoteku baze podataka nije moguće otvoriti."), path);
        throwSqliteFailure(message, rc & 0xff, extended);
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kDefaultBusyTimeoutMs);
    return std::unique_ptr<Connection>(new Connection(db, path, mode));
}

Connection::Connection(sqlite3 *db, QString path, Mode mode) : m_db(db), m_path(std::move(path)), m_mode(mode)
{
    // SQLite keeps one callback of each kind per connection, so setting another on handle() would
    // replace these and stop the change records.
    sqlite3_set_authorizer(m_db, &authorizerCallback, this);
    sqlite3_rollback_hook(m_db, &rollbackCallback, this);
    sqlite3_update_hook(m_db, &updateHookCallback, this);
}

// Keeps a table either in rows or in whole, not in both. For example, 15000 ids here and 10000
// different ones in other make 25000, over the limit of 20000, so the ids are dropped and the
// table becomes whole.
void RowChanges::unite(const RowChanges &other)
{
    whole.unite(other.whole);
    for (auto it = other.rows.constBegin(); it != other.rows.constEnd(); ++it) {
        if (whole.contains(it.key()))
            continue;
        QSet<qint64> &mine = rows[it.key()];
        mine.unite(it.value());
        if (mine.size() > kMaxRowsPerTable) {
            rows.remove(it.key());
            whole.insert(it.key());
        }
    }
    // Tables that came in as whole from other may still have ids here from before.
    for (const QString &table : std::as_const(whole))
        rows.remove(table);
}

void Connection::onRowChange(const char *database, const char *table, qint64 rowid)
{
    // Counted before the filter below, because SQLite's total of changes also includes rows of
    // temporary and attached databases; run() compares the two numbers.
    ++m_statementHookCalls;
    if (!database || !table || qstrcmp(database, "main") != 0)
        return;
    const QString name = QString::fromUtf8(table);
    if (m_statementRows.whole.contains(name))
        return;
    QSet<qint64> &rows = m_statementRows.rows[name];
    rows.insert(rowid);
    // The 20001st distinct id turns the table whole; later calls for it then return early.
    if (rows.size() > RowChanges::kMaxRowsPerTable) {
        m_statementRows.rows.remove(name);
        m_statementRows.whole.insert(name);
    }
}

Connection::~Connection()
{
    // Statements must be finalized first: sqlite3_close_v2 keeps the database open for as long as
    // one of them remains. Pointers handed out by statement() end here.
    for (Prepared *p : std::as_const(m_statements)) {
        sqlite3_finalize(p->statement);
        delete p;
    }
    sqlite3_close_v2(m_db);
}

// Only observes: every path returns SQLITE_OK, so no statement is refused here. For the actions
// handled below, arg1 is the table's name.
int Connection::authorize(int action, const char *arg1, const char *, const char *database, const char *)
{
    // The target is set only while prepare() or run() is at work, and some actions carry no first
    // argument.
    if (!m_authTarget || !arg1)
        return SQLITE_OK;
    if (database && qstrcmp(database, "main") != 0)
        return SQLITE_OK;
    const QString table = QString::fromUtf8(arg1);
    // SQLite's own tables, such as sqlite_schema, are left out of both sets.
    if (table.startsWith(QLatin1String("sqlite_")))
        return SQLITE_OK;
    switch (action) {
    case SQLITE_READ:
        m_authTarget->reads.insert(table);
        break;
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
        m_authTarget->writes.insert(table);
        break;
    default:
        break;
    }
    return SQLITE_OK;
}

// SQLite calls this for its automatic rollbacks too, not just for an explicit ROLLBACK. The new
// generation makes each statement's notedInGeneration stale, so its next write adds its tables to
// the emptied set again.
void Connection::onRollback()
{
    m_pendingRows.clear();
    m_pendingChanges.clear();
    ++m_pendingGeneration;
}

// Call it right after the failing call: the text and extended code come from the handle, and
// another SQLite call may replace them.
void Connection::fail(int code) const
{
    throwSqliteFailure(QString::fromUtf8(sqlite3_errmsg(m_db)), code & 0xff, sqlite3_extended_errcode(m_db));
}

Connection::Prepared &Connection::prepare(const QString &sql)
{
    // The key is the exact text, so two spellings of one query are prepared twice. The hash stores
    // pointers, so a Prepared stays at its address as the hash grows.
    if (Prepared *cached = m_statements.value(sql))
        return *cached;
    auto prepared = std::make_unique<Prepared>();
    const QByteArray text = sql.toUtf8();
    const char *tail = nullptr;
    m_authTarget = prepared.get();
    const int rc = sqlite3_prepare_v3(m_db, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT,
                                      &prepared->statement, &tail);
    // Reset before anything throws, or a later authorizer call would write into a freed Prepared.
    m_authTarget = nullptr;
    if (rc != SQLITE_OK)
        fail(rc);
    // SQLite reports success with a null statement for text that is empty or only a comment.
    if (!prepared->statement)
        throw ArgumentError(QStringLiteral("sql"), TechnicalText(QStringLiteral("The SQL text holds no statement")));
    if (!onlyTrailingNoise(tail)) {
        // Prepared has no destructor of its own that would finalize the statement.
        sqlite3_finalize(prepared->statement);
        throw ArgumentError(QStringLiteral("sql"),
                            TechnicalText(QStringLiteral("The SQL text must hold exactly one statement")));
    }
    prepared->readOnly = sqlite3_stmt_readonly(prepared->statement) != 0;
    // A plain text search, so the function replace() in an UPDATE matches as well. That costs only
    // precision: the written tables count as changed whole.
    prepared->replaces = !prepared->readOnly && sql.contains(QLatin1String("REPLACE"), Qt::CaseInsensitive);
    Prepared *raw = prepared.release();
    m_statements.insert(sql, raw);
    return *raw;
}

void Connection::bind(Prepared &prepared, const QList<SqlValue> &params)
{
    sqlite3_stmt *stmt = prepared.statement;
    // This is the highest parameter index, not the number of places used: "a = ?1 OR b = ?1" takes
    // one value.
    const int expected = sqlite3_bind_parameter_count(stmt);
    if (expected != params.size())
        throw ArgumentError(
            QStringLiteral("params"),
            TechnicalText(QStringLiteral("The statement takes %1 values, %2 given").arg(expected).arg(params.size())));
    for (int i = 0; i < params.size(); ++i) {
        const SqlValue &v = params.at(i);
        int rc = SQLITE_OK;
        if (const auto *n = std::get_if<qint64>(&v)) {
            // SQLite numbers parameters from 1, the list from 0.
            rc = sqlite3_bind_int64(stmt, i + 1, *n);
        } else if (const auto *d = std::get_if<double>(&v)) {
            rc = sqlite3_bind_double(stmt, i + 1, *d);
        } else if (const auto *s = std::get_if<QString>(&v)) {
            const QByteArray utf8 = s->toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the text now; utf8 is gone at the end of this
            // block, before the statement is stepped.
            rc = sqlite3_bind_text64(stmt, i + 1, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT,
                                     SQLITE_UTF8);
        } else if (const auto *b = std::get_if<QByteArray>(&v)) {
            rc = sqlite3_bind_blob64(stmt, i + 1, b->constData(), sqlite3_uint64(b->size()), SQLITE_TRANSIENT);
        } else {
            rc = sqlite3_bind_null(stmt, i + 1);
        }
        if (rc != SQLITE_OK)
            fail(rc);
    }
}

// Binds, steps to the end, then books what the statement changed and read. A null rows still steps
// through all results but builds no values. Each way out after stepping begins resets the cached
// statement and clears the authorizer target, so the next run starts clean.
void Connection::run(Prepared &prepared, const QList<SqlValue> &params, const std::function<void(SqlRow &&)> *rows)
{
    sqlite3_stmt *stmt = prepared.statement;
    bind(prepared, params);
    // The total also counts rows changed by triggers and foreign key actions, which
    // sqlite3_changes64 leaves out.
    const sqlite3_int64 before = sqlite3_total_changes64(m_db);
    m_statementRows.clear();
    m_statementHookCalls = 0;
    std::shared_ptr<const SqlRow::Header> header;
    m_authTarget = &prepared; // a re-prepare after a schema change reports its tables again
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW) {
            m_authTarget = nullptr;
            // Copied first, because the calls below can replace the handle's error state.
            const QString message = QString::fromUtf8(sqlite3_errmsg(m_db));
            const int extended = sqlite3_extended_errcode(m_db);
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
            m_statementRows.clear(); // SQLite undid the statement's rows
            noteCommitIfAutocommit();
            // A full disk or a file that cannot be written reaches the user in Serbian; a
            // refused statement keeps SQLite's text, which screens replace by their own.
            throwSqliteFailure(message, rc & 0xff, extended);
        }
        if (!rows)
            continue;
        const int count = sqlite3_column_count(stmt);
        // The rows of one run share one header, built at the first row and again only if the
        // column count changes.
        if (!header || header->keys.size() != count) {
            QStringList keys;
            keys.reserve(count);
            for (int i = 0; i < count; ++i)
                keys.append(QString::fromUtf8(sqlite3_column_name(stmt, i)));
            header = SqlRow::makeHeader(keys);
        }
        QList<SqlValue> values;
        values.reserve(count);
        for (int i = 0; i < count; ++i) {
            // SQLite types each value, not the column, so one column may give different
            // alternatives from row to row.
            switch (sqlite3_column_type(stmt, i)) {
            case SQLITE_INTEGER:
                values.append(qint64(sqlite3_column_int64(stmt, i)));
                break;
            case SQLITE_FLOAT:
                values.append(sqlite3_column_double(stmt, i));
                break;
            case SQLITE_TEXT: {
                // The text is fetched before its length, since fetching may convert the value and
                // change its byte count. Passing the length keeps embedded zero characters.
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, i));
                values.append(QString::fromUtf8(text, sqlite3_column_bytes(stmt, i)));
                break;
            }
            case SQLITE_BLOB: {
                // For an empty blob SQLite returns a null pointer and length 0, which gives an
                // empty QByteArray rather than the null value.
                const auto *blob = static_cast<const char *>(sqlite3_column_blob(stmt, i));
                values.append(QByteArray(blob, sqlite3_column_bytes(stmt, i)));
                break;
            }
            default:
                values.append(SqlValue{});
                break;
            }
        }
        try {
            (*rows)(SqlRow(header, std::move(values)));
        } catch (...) {
            // A reader that gives up half-way leaves the kept statement ready for its next run.
            m_authTarget = nullptr;
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
            throw;
        }
    }
    m_authTarget = nullptr;
    sqlite3_reset(stmt);
    // Frees the copied texts and blobs, which the cached statement would otherwise hold until its
    // next run.
    sqlite3_clear_bindings(stmt);
    // With a total of 100 before and 103 after, changed is 3. If the hook was called only twice,
    // one row is unnamed and the written tables are marked whole below.
    const sqlite3_int64 changed = sqlite3_total_changes64(m_db) - before;
    if (!prepared.readOnly && changed > 0) {
        // Within one generation a statement adds its tables once, so a thousand inserts in a
        // transaction unite the set a single time. Generations start at 1 and the mark at 0, so
        // the first write is always noted.
        if (prepared.notedInGeneration != m_pendingGeneration) {
            m_pendingChanges.unite(prepared.writes);
            prepared.notedInGeneration = m_pendingGeneration;
        }
        // Rows the hook did not name (a REPLACE's deletions, a truncating DELETE) leave only
        // the tables as the truth.
        if (prepared.replaces || changed > m_statementHookCalls)
            m_statementRows.whole.unite(prepared.writes);
        m_pendingRows.unite(m_statementRows);
    }
    m_statementRows.clear();
    // Reached only on success: a statement that throws adds nothing to the tracked tables.
    if (m_tracking)
        m_tracked.unite(prepared.reads);
    noteCommitIfAutocommit();
}

void Connection::noteCommitIfAutocommit()
{
    // COMMIT passes through run() too, so the writes of a transaction move here at its end. A
    // single write outside a transaction moves at once.
    if (!m_pendingChanges.isEmpty() && sqlite3_get_autocommit(m_db)) {
        m_committedChanges.unite(m_pendingChanges);
        m_pendingChanges.clear();
        m_committedRows.unite(m_pendingRows);
        m_pendingRows.clear();
        ++m_pendingGeneration;
    }
}

qint64 Connection::execute(Prepared *statement, const QList<SqlValue> &params)
{
    run(*statement, params, nullptr);
    // SQLite keeps the count of the last write, so without this test a SELECT would report an
    // older statement's number.
    return statement->readOnly ? 0 : sqlite3_changes64(m_db);
}

qint64 Connection::execute(const QString &sql, const QList<SqlValue> &params)
{
    Prepared &p = prepare(sql);
    run(p, params, nullptr);
    return p.readOnly ? 0 : sqlite3_changes64(m_db);
}

QList<SqlRow> Connection::query(const QString &sql, const QList<SqlValue> &params)
{
    QList<SqlRow> rows;
    const std::function<void(SqlRow &&)> keep = [&rows](SqlRow &&row) { rows.append(std::move(row)); };
    run(prepare(sql), params, &keep);
    return rows;
}

bool Connection::isWritable() const
{
    // SQLite answers 1 for read-only and -1 for an unknown database name; only 0 means writable.
    return sqlite3_db_readonly(m_db, "main") == 0;
}

void Connection::setBusyTimeout(int milliseconds)
{
    sqlite3_busy_timeout(m_db, milliseconds);
}

void Connection::queryEach(const QString &sql, const QList<SqlValue> &params,
                           const std::function<void(const SqlRow &)> &visit)
{
    // The row lives only for the duration of the call. The visitor must not run the same SQL text
    // on this connection: it would get the same cached statement, which is still being stepped.
    const std::function<void(SqlRow &&)> hand = [&visit](SqlRow &&row) { visit(row); };
    run(prepare(sql), params, &hand);
}

qint64 Connection::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(m_db);
}
qint64 Connection::changes() const
{
    return sqlite3_changes64(m_db);
}

int Connection::userVersion()
{
    const QList<SqlRow> rows = query(QStringLiteral("PRAGMA user_version"));
    // A missing row or value counts as version 0, which is also what SQLite reports for a new
    // file.
    return rows.isEmpty() ? 0 : int(rows.first().integer(QStringLiteral("user_version")).value_or(0));
}

void Connection::setUserVersion(int version)
{
    // PRAGMA takes no bound parameters; the value is a plain integer of ours.
    execute(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

bool Connection::inTransaction() const
{
    // This asks SQLite, so it also sees a transaction begun by plain SQL, which m_depth does not
    // count.
    return sqlite3_get_autocommit(m_db) == 0;
}

// True means this call opened the transaction and its caller must end it. After false, leave with
// leaveNested(): commitTransaction() ends the whole transaction at any depth.
bool Connection::beginTransaction()
{
    if (m_depth > 0) {
        ++m_depth;
        return false;
    }
    // IMMEDIATE takes the write lock now, so a busy database fails here and not at the first
    // write. If it throws, the depth is still 0.
    execute(QStringLiteral("BEGIN IMMEDIATE"));
    m_depth = 1;
    m_rollbackOnly = false;
    m_rollbackError = nullptr;
    return true;
}

void Connection::commitTransaction()
{
    if (m_rollbackOnly) {
        // Kept aside because rollbackTransaction() clears the stored error.
        const std::exception_ptr error = m_rollbackError;
        rollbackTransaction();
        if (error)
            std::rethrow_exception(error);
        throw StateError(TechnicalText(QStringLiteral("The transaction was marked for rollback")));
    }
    try {
        execute(QStringLiteral("COMMIT"));
    } catch (...) {
        // A refused COMMIT, for example over a deferred foreign key, can leave the transaction
        // open.
        rollbackTransaction();
        throw;
    }
    m_depth = 0;
}

void Connection::rollbackTransaction()
{
    m_depth = 0;
    m_rollbackOnly = false;
    m_rollbackError = nullptr;
    if (!inTransaction())
        return; // SQLite already rolled back (for example after SQLITE_FULL)
    try {
        // The rollback hook empties the pending sets while this runs, so the autocommit check at
        // the end of run() finds nothing to pass on as committed. A failure is only logged, which
        // lets the caller's first error go on.
        execute(QStringLiteral("ROLLBACK"));
    } catch (const Error &e) {
        qCWarning(lcConnection) << "rollback failed:" << e.message();
    }
    m_pendingRows.clear();
    m_pendingChanges.clear();
    ++m_pendingGeneration;
}

void Connection::markRollbackOnly(std::exception_ptr error)
{
    // The first error is kept, since later ones are often only its results.
    if (!m_rollbackOnly)
        m_rollbackError = std::move(error);
    m_rollbackOnly = true;
}

void Connection::beginReadTracking()
{
    // Tracking does not nest: a second begin discards what the first has gathered.
    m_tracking = true;
    m_tracked.clear();
}

QSet<QString> Connection::endReadTracking()
{
    m_tracking = false;
    return std::exchange(m_tracked, {});
}

QSet<QString> Connection::takeCommittedChanges()
{
    return std::exchange(m_committedChanges, {});
}

RowChanges Connection::takeCommittedRows()
{
    return std::exchange(m_committedRows, {});
}

} // namespace korvik::database
