#include "core/database/session.h"

#include "core/database/connection.h"
#include "core/database/database_errors.h"
#include "core/database/schema/workspace_schema.h"

#include <QVarLengthArray>

#include <algorithm>

namespace korvik::database {

using schema::ColumnDescriptor;
using schema::quoteIdentifier;
using schema::TableDescriptor;

namespace {

const QString kNotNullable = QStringLiteral(
    "This column is not nullable and doesn't have a default value. Null fields thus can't be inserted.");
const QString kRequired = QStringLiteral("This value was required, but isn't present");

// A column key of a statement on one table: the bare name or "table.name".
void checkColumnKey(const TableDescriptor &table, const QString &key)
{
    QString column = key;
    const qsizetype dot = key.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        if (key.left(dot) != table.aliasedName())
            throw ArgumentError(QStringLiteral("column"), QStringLiteral("Unknown table in column %1").arg(key));
        column = key.mid(dot + 1);
    }
    if (!table.column(column))
        throw ArgumentError(QStringLiteral("column"),
                            QStringLiteral("Unknown column %1 of table %2").arg(key, table.entityName()));
}

void checkFilter(const TableDescriptor &table, const std::optional<Filter> &filter)
{
    if (!filter)
        return;
    for (const QString &key : filter->columns())
        checkColumnKey(table, key);
}

QString whereClause(const std::optional<Filter> &filter)
{
    return filter ? QStringLiteral(" WHERE ") + filter->sql() : QString();
}

QString insertStatement(const char *verb, const TableDescriptor &table, const QList<ColumnValue> &values,
                        QList<SqlValue> &params)
{
    QString sql = QLatin1String(verb) + QStringLiteral(" INTO ") + quoteIdentifier(table.aliasedName());
    if (values.isEmpty())
        return sql + QStringLiteral(" DEFAULT VALUES");
    QString names;
    QString marks;
    params.reserve(values.size());
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0) {
            names += QStringLiteral(", ");
            marks += QStringLiteral(", ");
        }
        names += quoteIdentifier(values.at(i).column);
        marks += QLatin1Char('?');
        params.append(values.at(i).value);
    }
    return sql + QStringLiteral(" (") + names + QStringLiteral(") VALUES (") + marks + QLatin1Char(')');
}

} // namespace

Session::Session(Connection &connection) : m_connection(connection) {}

QString Session::describeValues(const TableDescriptor &table, const QList<ColumnValue> &values)
{
    QStringList parts;
    parts.reserve(table.columns().size());
    for (const ColumnDescriptor &c : table.columns()) {
        const auto it = std::find_if(values.begin(), values.end(),
                                     [&c](const ColumnValue &v) { return v.column == c.name; });
        parts.append(c.fieldName() + QStringLiteral(": ") +
                     (it == values.end() ? QStringLiteral("absent") : sqlValueText(it->value)));
    }
    return table.companionName() + QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

void Session::validate(const TableDescriptor &table, const QList<ColumnValue> &values, bool inserting,
                       const QString &describedAs)
{
    struct Failure
    {
        qsizetype column;
        const QString *message;
    };
    QVarLengthArray<Failure, 8> failures;
    for (const ColumnValue &v : values) {
        const qsizetype index = table.indexOf(v.column);
        if (index < 0)
            throw ArgumentError(QStringLiteral("values"),
                                QStringLiteral("Unknown column %1 of table %2").arg(v.column, table.entityName()));
        if (isNull(v.value) && table.columns().at(index).isNotNull())
            failures.append(Failure{index, &kNotNullable});
    }
    if (inserting) {
        for (const qsizetype index : table.requiredColumnIndexes()) {
            const QString &name = table.columns().at(index).name;
            const bool present = std::any_of(values.begin(), values.end(),
                                             [&name](const ColumnValue &v) { return v.column == name; });
            if (!present)
                failures.append(Failure{index, &kRequired});
        }
    }
    if (failures.isEmpty())
        return;
    std::stable_sort(failures.begin(), failures.end(),
                     [](const Failure &a, const Failure &b) { return a.column < b.column; });
    QString message = QStringLiteral("Sorry, ") + (describedAs.isEmpty() ? describeValues(table, values) : describedAs) +
                      QStringLiteral(" cannot be used for that because: \n");
    for (const Failure &f : failures)
        message += QStringLiteral("• ") + table.columns().at(f.column).fieldName() + QStringLiteral(": ") + *f.message +
                   QLatin1Char('\n');
    throw InvalidDataError(message);
}

qint64 Session::insert(const TableDescriptor &table, const QList<ColumnValue> &values, const QString &describedAs)
{
    validate(table, values, true, describedAs);
    QList<SqlValue> params;
    const QString sql = insertStatement("INSERT", table, values, params);
    m_connection.execute(sql, params);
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
    QList<SqlValue> params;
    const QString sql = insertStatement("INSERT OR IGNORE", table, values, params);
    if (m_connection.execute(sql, params) == 0)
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
    if (values.isEmpty())
        throw ArgumentError(QStringLiteral("values"), QStringLiteral("An upsert needs at least one value"));
    const QStringList target = conflictColumns.isEmpty() ? table.primaryKey() : conflictColumns;
    QStringList quotedTarget;
    for (const QString &c : target) {
        checkColumnKey(table, c);
        quotedTarget.append(quoteIdentifier(c));
    }
    const TableDescriptor excluded = table.createAlias(QStringLiteral("excluded"));
    QStringList assignments;
    for (const ColumnValue &v : values)
        assignments.append(quoteIdentifier(v.column) + QStringLiteral(" = ") + quoteIdentifier(excluded.aliasedName()) +
                           QLatin1Char('.') + quoteIdentifier(v.column));
    QList<SqlValue> params;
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
    for (qsizetype i = 0; i < rows.size(); ++i)
        validate(table, rows.at(i), true, describedAs.value(i));
    auto work = [&table, &rows](Session &session) {
        QList<qint64> ids;
        ids.reserve(rows.size());
        for (const QList<ColumnValue> &row : rows) {
            QList<SqlValue> params;
            const QString sql = insertStatement("INSERT", table, row, params);
            session.m_connection.execute(sql, params);
            ids.append(session.m_connection.lastInsertRowId());
        }
        return ids;
    };
    return transaction(work);
}

QList<qint64> Session::insertAll(const QString &table, const QList<QList<ColumnValue>> &rows,
                                 const QStringList &describedAs)
{
    return insertAll(schema::workspaceTable(table), rows, describedAs);
}

QList<SqlRow> Session::select(const SelectQuery &query)
{
    const TableDescriptor &main = schema::workspaceTable(query.table());
    QList<const TableDescriptor *> tables{&main};
    for (const JoinClause &join : query.joins())
        tables.append(&schema::workspaceTable(join.table));

    const auto check = [&tables](const QString &key) {
        const qsizetype dot = key.indexOf(QLatin1Char('.'));
        if (dot < 0) {
            checkColumnKey(*tables.first(), key);
            return;
        }
        const QString tableName = key.left(dot);
        for (const TableDescriptor *t : tables) {
            if (t->aliasedName() == tableName) {
                checkColumnKey(*t, key);
                return;
            }
        }
        throw ArgumentError(QStringLiteral("column"), QStringLiteral("Unknown table in column %1").arg(key));
    };

    QStringList selected;
    if (query.joins().isEmpty()) {
        if (query.selectedColumns().isEmpty()) {
            for (const ColumnDescriptor &c : main.columns())
                selected.append(quoteIdentifier(c.name));
        } else {
            for (const QString &c : query.selectedColumns()) {
                checkColumnKey(main, c);
                selected.append(quoteIdentifier(c));
            }
        }
    } else {
        for (const TableDescriptor *t : tables) {
            for (const ColumnDescriptor &c : t->columns())
                selected.append(quoteIdentifier(t->aliasedName()) + QLatin1Char('.') + quoteIdentifier(c.name) +
                                QStringLiteral(" AS ") + quoteIdentifier(prefixedKey(t->aliasedName(), c.name)));
        }
    }

    QList<SqlValue> params;
    QString sql = QStringLiteral("SELECT ") + selected.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
                  quoteIdentifier(main.aliasedName());
    for (qsizetype i = 0; i < query.joins().size(); ++i) {
        const JoinClause &join = query.joins().at(i);
        for (const QString &key : join.on.columns())
            check(key);
        sql += (join.kind == JoinClause::Kind::Left ? QStringLiteral(" LEFT JOIN ") : QStringLiteral(" JOIN ")) +
               quoteIdentifier(tables.at(i + 1)->aliasedName()) + QStringLiteral(" ON ") + join.on.sql();
        params += join.on.params();
    }
    if (query.filter()) {
        for (const QString &key : query.filter()->columns())
            check(key);
        sql += whereClause(query.filter());
        params += query.filter()->params();
    }
    if (!query.order().isEmpty()) {
        QStringList terms;
        for (const OrderTerm &term : query.order()) {
            check(term.column);
            QString t = quoteColumnKey(term.column) + (term.descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
            if (term.nullsLast)
                t += *term.nullsLast ? QStringLiteral(" NULLS LAST") : QStringLiteral(" NULLS FIRST");
            terms.append(t);
        }
        sql += QStringLiteral(" ORDER BY ") + terms.join(QStringLiteral(", "));
    }
    if (query.limitCount()) {
        sql += QStringLiteral(" LIMIT ?");
        params.append(*query.limitCount());
        if (query.offsetCount()) {
            sql += QStringLiteral(" OFFSET ?");
            params.append(*query.offsetCount());
        }
    }
    return m_connection.query(sql, params);
}

std::optional<SqlRow> Session::selectOne(const SelectQuery &query)
{
    QList<SqlRow> rows = select(query);
    if (rows.size() > 1)
        throw StateError(QStringLiteral("Expected at most one row of %1, found %2").arg(query.table()).arg(rows.size()));
    if (rows.isEmpty())
        return std::nullopt;
    return rows.takeFirst();
}

SqlRow Session::selectSingle(const SelectQuery &query)
{
    std::optional<SqlRow> row = selectOne(query);
    if (!row)
        throw StateError(QStringLiteral("Expected one row of %1, found none").arg(query.table()));
    return *row;
}

qint64 Session::update(const TableDescriptor &table, const QList<ColumnValue> &values,
                       const std::optional<Filter> &where, const QString &describedAs)
{
    validate(table, values, false, describedAs);
    checkFilter(table, where);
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
        m_connection.execute(QStringLiteral("ROLLBACK TO korvik_guarded_update"));
        m_connection.execute(QStringLiteral("RELEASE korvik_guarded_update"));
        throw;
    }
    if (changed != 1)
        m_connection.execute(QStringLiteral("ROLLBACK TO korvik_guarded_update"));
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

qint64 Session::execute(const QString &sql, const QList<SqlValue> &params) { return m_connection.execute(sql, params); }

QList<SqlRow> Session::rawSelect(const QString &sql, const QList<SqlValue> &params)
{
    return m_connection.query(sql, params);
}

bool Session::inTransaction() const { return m_connection.inTransaction(); }

bool Session::beginTransaction() { return m_connection.beginTransaction(); }

void Session::endTransaction(bool outermost)
{
    if (outermost)
        m_connection.commitTransaction();
    else
        m_connection.leaveNested();
}

void Session::failTransaction(bool outermost, std::exception_ptr error)
{
    if (outermost) {
        m_connection.rollbackTransaction();
    } else {
        m_connection.markRollbackOnly(std::move(error));
        m_connection.leaveNested();
    }
}

} // namespace korvik::database
