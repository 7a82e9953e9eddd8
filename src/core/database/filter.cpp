/*
 * Builds WHERE conditions as three parts that travel together: the SQL text, the values for its
 * '?' marks, and the column keys it uses. The static makers produce single conditions, and the
 * operators wrap those in parentheses and join the three parts. Both sides are joined in the same
 * left-to-right order, so the nth '?' in the text still belongs to the nth value, however deep the
 * nesting.
 */
#include "core/database/filter.h"

#include "core/database/schema/column_descriptor.h"

namespace korvik::database {

// Splits at the first dot and quotes each half alone, because quoting "invoices.client_id" whole
// would name one column with a dot in it. A column whose own name holds a dot can't be expressed
// this way.
QString quoteColumnKey(const QString &key)
{
    const qsizetype dot = key.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return schema::quoteIdentifier(key);
    return schema::quoteIdentifier(key.left(dot)) + QLatin1Char('.') + schema::quoteIdentifier(key.mid(dot + 1));
}

Filter::Filter(QString sql, QList<SqlValue> params, QStringList columns)
    : m_sql(std::move(sql)), m_params(std::move(params)), m_columns(std::move(columns))
{
}

// op goes into the SQL as it stands, so it has to be an operator literal from this class. One mark
// and one value are added together.
Filter Filter::compare(const QString &column, const char *op, const SqlValue &value)
{
    return Filter(quoteColumnKey(column) + QLatin1Char(' ') + QLatin1String(op) + QStringLiteral(" ?"), {value},
                  {column});
}

Filter Filter::eq(const QString &column, const SqlValue &value)
{
    // A bound NULL would make "= ?" yield NULL on every row and match nothing, hence the switch to
    // IS NULL.
    return database::isNull(value) ? isNull(column) : compare(column, "=", value);
}

Filter Filter::ne(const QString &column, const SqlValue &value)
{
    // With a non-null value, rows whose column is NULL still don't match, since NULL <> 5 is NULL.
    return database::isNull(value) ? isNotNull(column) : compare(column, "<>", value);
}

// A null value here, as in le, gt and ge, makes the comparison NULL, so no row matches.
Filter Filter::lt(const QString &column, const SqlValue &value)
{
    return compare(column, "<", value);
}
Filter Filter::le(const QString &column, const SqlValue &value)
{
    return compare(column, "<=", value);
}
Filter Filter::gt(const QString &column, const SqlValue &value)
{
    return compare(column, ">", value);
}
Filter Filter::ge(const QString &column, const SqlValue &value)
{
    return compare(column, ">=", value);
}
Filter Filter::is(const QString &column, const SqlValue &value)
{
    return compare(column, "IS", value);
}

Filter Filter::isNull(const QString &column)
{
    return Filter(quoteColumnKey(column) + QStringLiteral(" IS NULL"), {}, {column});
}

Filter Filter::isNotNull(const QString &column)
{
    return Filter(quoteColumnKey(column) + QStringLiteral(" IS NOT NULL"), {}, {column});
}

Filter Filter::in(const QString &column, const QList<SqlValue> &values)
{
    // The constant 0 is false for every row; the column key is still passed on so that it can be
    // checked like the others.
    if (values.isEmpty())
        return Filter(QStringLiteral("0"), {}, {column});
    QStringList marks;
    marks.reserve(values.size());
    for (qsizetype i = 0; i < values.size(); ++i)
        marks.append(QStringLiteral("?"));
    return Filter(quoteColumnKey(column) + QStringLiteral(" IN (") + marks.join(QStringLiteral(", ")) +
                      QLatin1Char(')'),
                  values, {column});
}

Filter Filter::columnsEqual(const QString &left, const QString &right)
{
    return Filter(quoteColumnKey(left) + QStringLiteral(" = ") + quoteColumnKey(right), {}, {left, right});
}

Filter Filter::expression(const QString &sql, const QList<SqlValue> &params, const QStringList &columns)
{
    return Filter(sql, params, columns);
}

Filter Filter::all()
{
    return Filter(QStringLiteral("1"), {}, {});
}

Filter Filter::operator&&(const Filter &other) const
{
    // The parentheses keep an OR inside either side whole, because AND binds tighter than OR in
    // SQL.
    return Filter(QLatin1Char('(') + m_sql + QStringLiteral(") AND (") + other.m_sql + QLatin1Char(')'),
                  m_params + other.m_params, m_columns + other.m_columns);
}

Filter Filter::operator||(const Filter &other) const
{
    return Filter(QLatin1Char('(') + m_sql + QStringLiteral(") OR (") + other.m_sql + QLatin1Char(')'),
                  m_params + other.m_params, m_columns + other.m_columns);
}

Filter Filter::operator!() const
{
    // NOT of NULL is NULL, so negating eq on a value doesn't bring in rows where the column is
    // NULL.
    return Filter(QStringLiteral("NOT (") + m_sql + QLatin1Char(')'), m_params, m_columns);
}

} // namespace korvik::database
