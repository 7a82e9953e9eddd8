/*
 * Builds up the description of a select: each call stores its part and returns the same object for
 * chaining. No SQL is written and no name is checked here.
 */
#include "core/database/select_query.h"

namespace korvik::database {

SelectQuery SelectQuery::from(const QString &table)
{
    SelectQuery query;
    query.m_table = table;
    return query;
}

SelectQuery &SelectQuery::where(const Filter &filter)
{
    // A second call narrows the first: where(a).where(b) keeps a && b.
    m_where = m_where ? (*m_where && filter) : filter;
    return *this;
}

SelectQuery &SelectQuery::orderBy(const QString &column, bool descending)
{
    // Terms keep call order, so the first call is the primary sort key.
    m_order.append(OrderTerm{column, descending, std::nullopt});
    return *this;
}

SelectQuery &SelectQuery::orderBy(const OrderTerm &term)
{
    m_order.append(term);
    return *this;
}

SelectQuery &SelectQuery::limit(qint64 count, std::optional<qint64> offset)
{
    // Both fields are replaced, so limit(10) after limit(5, 20) also clears the offset.
    m_limit = count;
    m_offset = offset;
    return *this;
}

SelectQuery &SelectQuery::join(const QString &table, const Filter &on)
{
    m_joins.append(JoinClause{JoinClause::Kind::Inner, table, on});
    return *this;
}

SelectQuery &SelectQuery::leftJoin(const QString &table, const Filter &on)
{
    m_joins.append(JoinClause{JoinClause::Kind::Left, table, on});
    return *this;
}

SelectQuery &SelectQuery::columns(const QStringList &columns)
{
    m_columns = columns;
    return *this;
}

} // namespace korvik::database
