#pragma once

#include "core/database/filter.h"

#include <optional>

namespace korvik::database {

struct OrderTerm
{
    QString column; // a column key, as in Filter
    bool descending = false;
    // NULLs first or last; default as SQLite orders them (first ascending).
    std::optional<bool> nullsLast;
};

struct JoinClause
{
    enum class Kind { Inner, Left };
    Kind kind = Kind::Inner;
    QString table; // a declared table
    Filter on = Filter::all();
};

// A typed select. Without joins every column of the table is read under its bare name;
// with joins every column of every table is read under "table.column".
class SelectQuery
{
public:
    static SelectQuery from(const QString &table);

    SelectQuery &where(const Filter &filter);
    SelectQuery &orderBy(const QString &column, bool descending = false);
    SelectQuery &orderBy(const OrderTerm &term);
    SelectQuery &limit(qint64 count, std::optional<qint64> offset = std::nullopt);
    SelectQuery &join(const QString &table, const Filter &on);
    SelectQuery &leftJoin(const QString &table, const Filter &on);
    // Read only these columns of the main table (bare keys); default: all.
    SelectQuery &columns(const QStringList &columns);

    const QString &table() const { return m_table; }
    const std::optional<Filter> &filter() const { return m_where; }
    const QList<OrderTerm> &order() const { return m_order; }
    const std::optional<qint64> &limitCount() const { return m_limit; }
    const std::optional<qint64> &offsetCount() const { return m_offset; }
    const QList<JoinClause> &joins() const { return m_joins; }
    const QStringList &selectedColumns() const { return m_columns; }

private:
    QString m_table;
    std::optional<Filter> m_where;
    QList<OrderTerm> m_order;
    std::optional<qint64> m_limit;
    std::optional<qint64> m_offset;
    QList<JoinClause> m_joins;
    QStringList m_columns;
};

} // namespace korvik::database
