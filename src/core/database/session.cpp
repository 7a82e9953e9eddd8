/*
 * Turns typed reads and writes into SQL with bound parameters and runs them on one connection.
 * Typed writes are validated before their SQL is built. Plain inserts then go through runInsert
 * and its statement cache, while upserts, updates and deletes build their text on each call. The
 * overloads that take a table name resolve it first, so an unknown name throws before anything is
 * written. For transactions, the flag returned by beginTransaction decides whether the end commits
 * or rolls back, or merely leaves a nested level.
 */
#include "core/database/session.h"

#include "core/database/connection.h"
#include "core/database/database_errors.h"
#include "core/database/schema/workspace_schema.h"
#include "core/database/statement_text.h"

#include <algorithm>

namespace korvik::database {

using schema::ColumnDescriptor;
using schema::quoteIdentifier;
using schema::TableDescriptor;

Session::Session(Connection &connection) : m_connection(connection) {}

void Session::runInsert(const char *verb, const TableDescriptor &table, const QList<ColumnValue> &values)
{
    // The key covers the table, the verb and the column names in order. Values stay out of it
    // because they are only bound, so rows of the same shape share one statement.
    size_t key = qHashMulti(0, &table, verb);
    for (const ColumnValue &v : values)
        key = qHashMulti(key, v.column);
    // Parameters are bound by position, so they must follow the same order as the columns in the
    // statement.
    QList<SqlValue> params;
    params.reserve(values.size());
    for (const ColumnValue &v : values)
        params.append(v.value);
    QList<CachedInsert> &bucket = m_insertCache[key];
    for (const CachedInsert &entry : std::as_const(bucket)) {
        // Different column lists can hash to the same key, so a bucket hit is confirmed field by
        // field. Table and verb are compared by address; equal text at another address would only
        // cost a second prepared statement.
        if (entry.table != &table || entry.verb != verb || entry.columns.size() != values.size())
            continue;
        bool same = true;
        // Order counts: the columns (a, b) and (b, a) need separate statements, or the values
        // would be bound to the wrong columns.
        for (qsizetype i = 0; same && i < values.size(); ++i)
            same = entry.columns.at(i) == values.at(i).column;
        if (same) {
            m_connection.execute(static_cast<Connection::Prepared *>(entry.statement), params);
            return;
        }
    }
    // insertStatement also fills a parameter list. The values are already in params, so this one
    // is dropped.
    QList<SqlValue> unused;
    Connection::Prepared *statement = m_connection.statement(insertStatement(verb, table, values, unused));
    QStringList columns;
    columns.reserve(values.size());
    for (const ColumnValue &v : values)
        columns.append(v.column);
    // The entry is stored before the statement runs, so a row that fails on a constraint still
    // leaves the statement ready for the next one. If preparing throws, nothing is cached.
    bucket.append(CachedInsert{&table, verb, columns, statement});
    m_connection.execute(statement, params);
}

qint64 Session::insert(const TableDescriptor &table, const QList<ColumnValue> &values, const QString &describedAs)
{
    // The true marks an insert, for which a missing required column is an error as well as a null
    // one.
    validate(table, values, true, describedAs);
    runInsert("INSERT", table, values);
    return m_connection.lastInsertRowId();
}

qint64 Session::insert(const QString &table, const QList<ColumnValue> &values, const QString &describedAs)
{
    return insert(schema::workspaceTable(table), values, describedAs);
}

std::optional<qint64> Session::insertOrIgnore(const TableDescriptor &table, const QList<ColumnValue> &values,
                                              const QString &describedAs)
{
    validate(table, values, true, describedAs);
    runInsert("INSERT OR IGNORE", table, values);
    // SQLite leaves the last rowid untouched when it skips a row, so without this test the caller
    // would get the id of some earlier insert.
    if (m_connection.changes() == 0)
        return std::nullopt;
    return m_connection.lastInsertRowId();
}

std::optional<qint64> Session::insertOrIgnore(const QString &table, const QList<ColumnValue> &values,
                                              const QString &describedAs)
{
    return insertOrIgnore(schema::workspaceTable(table), values, describedAs);
}

void Session::upsert(const TableDescriptor &table, const QList<ColumnValue> &values, const QStringList &conflictColumns,
                     const QString &describedAs)
{
    validate(table, values, true, describedAs);
    // With no values there would be nothing to put after DO UPDATE SET, so unlike insert this
    // cannot fall back to default values.
    if (values.isEmpty())
        throw ArgumentError(QStringLiteral("values"),
                            TechnicalText(QStringLiteral("An upsert needs at least one value")));
    const QStringList target = conflictColumns.isEmpty() ? table.primaryKey() : conflictColumns;
    QStringList quotedTarget;
    for (const QString &c : target) {
        // These names become part of the SQL text, so each is checked against the table before it
        // is quoted.
        checkColumnKey(table, c);
        quotedTarget.append(quoteIdentifier(c));
    }
    // SQLite exposes the row that could not be inserted under the name excluded; the alias
    // supplies that name for the assignments.
    const TableDescriptor excluded = table.createAlias(QStringLiteral("excluded"));
    // For a column named price the term reads price = excluded.price, with each identifier quoted.
    // Columns that are not in values keep what the existing row holds.
    QStringList assignments;
    for (const ColumnValue &v : values)
        assignments.append(quoteIdentifier(v.column) + QStringLiteral(" = ") + quoteIdentifier(excluded.aliasedName()) +
                           QLatin1Char('.') + quoteIdentifier(v.column));
    QList<SqlValue> params;
    // Here insertStatement's parameter list is used. The conflict part refers to excluded and adds
    // no placeholders, so the list is already complete.
    const QString sql = insertStatement("INSERT", table, values, params) + QStringLiteral(" ON CONFLICT (") +
                        quotedTarget.join(QStringLiteral(", ")) + QStringLiteral(") DO UPDATE SET ") +
                        assignments.join(QStringLiteral(", "));
    m_connection.execute(sql, params);
}

void Session::upsert(const QString &table, const QList<ColumnValue> &values, const QStringList &conflictColumns,
                     const QString &describedAs)
{
    upsert(schema::workspaceTable(table), values, conflictColumns, describedAs);
}

QList<qint64> Session::insertAll(const TableDescriptor &table, const QList<QList<ColumnValue>> &rows,
                                 const QStringList &describedAs)
{
    // describedAs may be shorter than rows: value(i) gives an empty string past its end, which
    // selects the generic text form.
    for (qsizetype i = 0; i < rows.size(); ++i)
        validate(table, rows.at(i), true, describedAs.value(i));
    auto work = [&table, &rows](Session &session) {
        QList<qint64> ids;
        ids.reserve(rows.size());
        for (const QList<ColumnValue> &row : rows) {
            // Calls runInsert directly because every row has passed validation above. Rows with
            // the same columns reuse one cached statement.
            session.runInsert("INSERT", table, row);
            ids.append(session.m_connection.lastInsertRowId());
        }
        return ids;
    };
    // An exception from any row leaves through transaction, so the rows written before it are
    // rolled back too. An empty list still opens and closes a transaction and returns no ids.
    return transaction(work);
}

QList<qint64> Session::insertAll(const QString &table, const QList<QList<ColumnValue>> &rows,
                                 const QStringList &describedAs)
{
    return insertAll(schema::workspaceTable(table), rows, describedAs);
}

QList<SqlRow> Session::select(const SelectQuery &query)
{
    QList<SqlValue> params;
    const QString sql = selectStatement(query, params);
    return m_connection.query(sql, params);
}

std::optional<SqlRow> Session::selectOne(const SelectQuery &query)
{
    // No limit is added to the query, so all matching rows are loaded before the count is checked.
    // Pass a filter that is narrow enough.
    QList<SqlRow> rows = select(query);
    if (rows.size() > 1)
        throw StateError(TechnicalText(
            QStringLiteral("Expected at most one row of %1, found %2").arg(query.table()).arg(rows.size())));
    if (rows.isEmpty())
        return std::nullopt;
    return rows.takeFirst();
}

SqlRow Session::selectSingle(const SelectQuery &query)
{
    // More than one row has already thrown inside selectOne, so only the empty case is left to
    // handle.
    std::optional<SqlRow> row = selectOne(query);
    if (!row)
        throw StateError(TechnicalText(QStringLiteral("Expected one row of %1, found none").arg(query.table())));
    return *row;
}

qint64 Session::update(const TableDescriptor &table, const QList<ColumnValue> &values,
                       const std::optional<Filter> &where, const QString &describedAs)
{
    // The false marks an update: columns that are absent simply keep their value, but a null for a
    // NOT NULL column is still refused.
    validate(table, values, false, describedAs);
    checkFilter(table, where);
    // Comes after the checks, so a bad filter is reported even when there is nothing to set.
    if (values.isEmpty())
        return 0;
    QString assignments;
    QList<SqlValue> params;
    params.reserve(values.size() + (where ? where->params().size() : 0));
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0)
            assignments += QStringLiteral(", ");
        assignments += quoteIdentifier(values.at(i).column) + QStringLiteral(" = ?");
        params.append(values.at(i).value);
    }
    // The placeholders of SET precede those of WHERE, so the filter's parameters must go last. Two
    // values and a filter with one parameter bind as value, value, filter.
    if (where)
        params += where->params();
    const QString sql = QStringLiteral("UPDATE ") + quoteIdentifier(table.aliasedName()) + QStringLiteral(" SET ") +
                        assignments + whereClause(where);
    return m_connection.execute(sql, params);
}

qint64 Session::update(const QString &table, const QList<ColumnValue> &values, const std::optional<Filter> &where,
                       const QString &describedAs)
{
    return update(schema::workspaceTable(table), values, where, describedAs);
}

bool Session::updateGuarded(const TableDescriptor &table, const QList<ColumnValue> &values, const Filter &where,
                            const QString &describedAs)
{
    // update repeats these checks, but making them here means that a refusal happens before the
    // savepoint is opened.
    validate(table, values, false, describedAs);
    checkFilter(table, where);
    if (values.isEmpty())
        return false;
    // A savepoint, so that a WHERE clause that matched several rows changes none of them.
    m_connection.execute(QStringLiteral("SAVEPOINT korvik_guarded_update"));
    qint64 changed = 0;
    try {
        changed = update(table, values, where, describedAs);
    } catch (...) {
        // ROLLBACK TO undoes the changes but keeps the savepoint open, so RELEASE has to follow.
        // Both go straight to the connection because Session::execute refuses these words.
        m_connection.execute(QStringLiteral("ROLLBACK TO korvik_guarded_update"));
        m_connection.execute(QStringLiteral("RELEASE korvik_guarded_update"));
        throw;
    }
    // With 0 or 3 rows changed the savepoint is rewound and the result is false; only a count of
    // exactly 1 is kept.
    if (changed != 1)
        m_connection.execute(QStringLiteral("ROLLBACK TO korvik_guarded_update"));
    // Outside a transaction the savepoint itself started one, and this release commits it. Inside
    // one, the change stays pending until the outer commit.
    m_connection.execute(QStringLiteral("RELEASE korvik_guarded_update"));
    return changed == 1;
}

bool Session::updateGuarded(const QString &table, const QList<ColumnValue> &values, const Filter &where,
                            const QString &describedAs)
{
    return updateGuarded(schema::workspaceTable(table), values, where, describedAs);
}

qint64 Session::remove(const TableDescriptor &table, const std::optional<Filter> &where)
{
    checkFilter(table, where);
    const QString sql = QStringLiteral("DELETE FROM ") + quoteIdentifier(table.aliasedName()) + whereClause(where);
    return m_connection.execute(sql, where ? where->params() : QList<SqlValue>{});
}

qint64 Session::remove(const QString &table, const std::optional<Filter> &where)
{
    return remove(schema::workspaceTable(table), where);
}

qint64 Session::execute(const QString &sql, const QList<SqlValue> &params)
{
    // Trimmed and upper-cased so that " commit;" is recognised as COMMIT. 24 characters are enough
    // for the longest prefix tested below, which has 19.
    const QString head = sql.trimmed().left(24).toUpper();
    static const QStringList transactionControl{QStringLiteral("BEGIN"),     QStringLiteral("COMMIT"),
                                                QStringLiteral("END"),       QStringLiteral("ROLLBACK"),
                                                QStringLiteral("SAVEPOINT"), QStringLiteral("RELEASE")};
    for (const QString &word : transactionControl) {
        // The session counts its transactions itself; a raw COMMIT would end one behind its back.
        if (head.startsWith(word) && (head.size() == word.size() || !head.at(word.size()).isLetterOrNumber()))
            throw ArgumentError(QStringLiteral("sql"),
                                TechnicalText(QStringLiteral("Transactions go through Session::transaction")));
    }
    // SQLite ignores this pragma inside a transaction without a word; say so instead.
    if (head.startsWith(QLatin1String("PRAGMA FOREIGN_KEYS")) && sql.contains(QLatin1Char('=')) &&
        m_connection.inTransaction())
        throw StateError(TechnicalText(QStringLiteral("PRAGMA foreign_keys has no effect inside a transaction")));
    return m_connection.execute(sql, params);
}

QList<SqlRow> Session::rawSelect(const QString &sql, const QList<SqlValue> &params)
{
    return m_connection.query(sql, params);
}

void Session::rawSelectEach(const QString &sql, const QList<SqlValue> &params,
                            const std::function<void(const SqlRow &)> &visit)
{
    m_connection.queryEach(sql, params, visit);
}

bool Session::inTransaction() const
{
    return m_connection.inTransaction();
}

bool Session::beginTransaction()
{
    // The result is true for the call that opened the transaction and must be handed on to
    // endTransaction or failTransaction.
    return m_connection.beginTransaction();
}

void Session::endTransaction(bool outermost)
{
    // Only the outermost level commits; a nested one just steps out and leaves its writes pending.
    if (outermost)
        m_connection.commitTransaction();
    else
        m_connection.leaveNested();
}

void Session::failTransaction(bool outermost, std::exception_ptr error)
{
    if (outermost) {
        // This can also run after a failed commit, since transaction calls endTransaction inside
        // its try block. The error itself is rethrown there, so it is not stored here.
        m_connection.rollbackTransaction();
    } else {
        // The inner level cannot roll back alone, so it marks the running transaction as doomed
        // and passes the cause along. The mark is set before leaving the level, so the outer one
        // cannot commit even if its body swallows the exception.
        m_connection.markRollbackOnly(std::move(error));
        m_connection.leaveNested();
    }
}

} // namespace korvik::database
