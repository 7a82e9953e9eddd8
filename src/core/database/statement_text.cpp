/*
 * Builds SQL text with '?' placeholders and gathers the values to bind in a separate list. SELECT
 * text is assembled clause by clause: the tables are looked up first, and the keys of joins,
 * filter and ordering are checked just before their clause is added. Values go into the caller's
 * list in the order their placeholders appear, so clause order and append order must change
 * together. A key that matches no table or column ends the build with an ArgumentError.
 */
#include "core/database/statement_text.h"

#include "core/database/schema/workspace_schema.h"
#include "core/errors/errors.h"

namespace korvik::database {

using schema::ColumnDescriptor;
using schema::quoteIdentifier;
using schema::TableDescriptor;

// A column key of a statement on one table: the bare name or "table.name".
void checkColumnKey(const TableDescriptor &table, const QString &key)
{
    // Without a dot the whole key is the column. For "t.name" the dot is at 1, so left(1) gives
    // "t" and mid(2) gives "name". Only the first dot splits: "t.a.b" looks for a column "a.b".
    QString column = key;
    const qsizetype dot = key.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        if (key.left(dot) != table.aliasedName())
            throw ArgumentError(QStringLiteral("column"),
                                TechnicalText(QStringLiteral("Unknown table in column %1").arg(key)));
        column = key.mid(dot + 1);
    }
    if (!table.column(column))
        throw ArgumentError(
            QStringLiteral("column"),
            TechnicalText(QStringLiteral("Unknown column %1 of table %2").arg(key, table.entityName())));
}

// An absent filter passes, since it adds no clause. Otherwise the first bad key throws out of
// checkColumnKey.
void checkFilter(const TableDescriptor &table, const std::optional<Filter> &filter)
{
    if (!filter)
        return;
    for (const QString &key : filter->columns())
        checkColumnKey(table, key);
}

// Returns an empty string without a filter, so callers can append the result unconditionally.
// Nothing is checked here, and the filter's params() must be bound separately.
QString whereClause(const std::optional<Filter> &filter)
{
    return filter ? QStringLiteral(" WHERE ") + filter->sql() : QString();
}

// The verb goes into the SQL unquoted, so it must be a fixed keyword phrase and never input.
QString insertStatement(const char *verb, const TableDescriptor &table, const QList<ColumnValue> &values,
                        QList<SqlValue> &params)
{
    QString sql = QLatin1String(verb) + QStringLiteral(" INTO ") + quoteIdentifier(table.aliasedName());
    // SQLite has no form with an empty column list, so a row without values needs this one. params
    // stays untouched.
    if (values.isEmpty())
        return sql + QStringLiteral(" DEFAULT VALUES");
    QString names;
    QString marks;
    params.reserve(values.size());
    // Name, mark and value are added in the same pass, which keeps the nth '?' paired with the nth
    // column. Columns a and b give ("a", "b") VALUES (?, ?).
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

QString selectStatement(const SelectQuery &query, QList<SqlValue> &params)
{
    const TableDescriptor &main = schema::workspaceTable(query.table());
    // The main table sits at index 0, so join i belongs to tables.at(i + 1).
    QList<const TableDescriptor *> tables{&main};
    for (const JoinClause &join : query.joins())
        tables.append(&schema::workspaceTable(join.table));

    // A bare key means the main table even when a joined table has a column of that name; a joined
    // column needs its table prefix.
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
        throw ArgumentError(QStringLiteral("column"),
                            TechnicalText(QStringLiteral("Unknown table in column %1").arg(key)));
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
        // Joined tables may share column names, so each column is qualified and given an alias
        // built from its table and name.
        for (const TableDescriptor *t : tables) {
            for (const ColumnDescriptor &c : t->columns())
                selected.append(quoteIdentifier(t->aliasedName()) + QLatin1Char('.') + quoteIdentifier(c.name) +
                                QStringLiteral(" AS ") + quoteIdentifier(prefixedKey(t->aliasedName(), c.name)));
        }
    }

    QString sql = QStringLiteral("SELECT ") + selected.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
                  quoteIdentifier(main.aliasedName());
    for (qsizetype i = 0; i < query.joins().size(); ++i) {
        const JoinClause &join = query.joins().at(i);
        for (const QString &key : join.on.columns())
            check(key);
        // The ON parameters come before those of WHERE, matching the text. Any kind other than
        // Left becomes a plain JOIN.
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
            QString t =
                quoteColumnKey(term.column) + (term.descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
            // Unset leaves SQLite's default, which treats NULL as smallest: first with ASC, last
            // with DESC.
            if (term.nullsLast)
                t += *term.nullsLast ? QStringLiteral(" NULLS LAST") : QStringLiteral(" NULLS FIRST");
            terms.append(t);
        }
        sql += QStringLiteral(" ORDER BY ") + terms.join(QStringLiteral(", "));
    }
    if (query.limitCount()) {
        sql += QStringLiteral(" LIMIT ?");
        params.append(*query.limitCount());
        // SQLite's grammar allows OFFSET only after LIMIT, hence the nesting.
        if (query.offsetCount()) {
            sql += QStringLiteral(" OFFSET ?");
            params.append(*query.offsetCount());
        }
    }
    return sql;
}

} // namespace korvik::database
