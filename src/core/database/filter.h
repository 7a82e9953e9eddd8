#pragma once

#include "core/database/sql_value.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace korvik::database {

// A WHERE condition whose values are always bound parameters. Column names are quoted
// identifiers that the session checks against the tables of the statement; a key of the
// form "table.column" names a column of a joined table.
//     Filter::eq(u"invoice_id"_s, id) && Filter::isNull(u"released_at"_s)
class Filter
{
public:
    static Filter eq(const QString &column, const SqlValue &value); // NULL compares with IS NULL
    static Filter ne(const QString &column, const SqlValue &value); // NULL compares with IS NOT NULL
    static Filter lt(const QString &column, const SqlValue &value);
    static Filter le(const QString &column, const SqlValue &value);
    static Filter gt(const QString &column, const SqlValue &value);
    static Filter ge(const QString &column, const SqlValue &value);
    static Filter isNull(const QString &column);
    static Filter isNotNull(const QString &column);
    // Null-safe comparison: NULL IS NULL holds.
    static Filter is(const QString &column, const SqlValue &value);
    static Filter in(const QString &column, const QList<SqlValue> &values); // an empty list matches nothing
    // Two columns compared (joins): "invoices.client_id" = "clients.id".
    static Filter columnsEqual(const QString &left, const QString &right);
    // A condition written in code (never text from outside): '?' stands for each of params
    // in order; columns lists the column keys it uses, checked like the others.
    static Filter expression(const QString &sql, const QList<SqlValue> &params = {}, const QStringList &columns = {});
    static Filter all(); // matches every row

    Filter operator&&(const Filter &other) const;
    Filter operator||(const Filter &other) const;
    Filter operator!() const;

    const QString &sql() const { return m_sql; }
    const QList<SqlValue> &params() const { return m_params; }
    const QStringList &columns() const { return m_columns; }

private:
    Filter(QString sql, QList<SqlValue> params, QStringList columns);
    static Filter compare(const QString &column, const char *op, const SqlValue &value);

    QString m_sql;
    QList<SqlValue> m_params;
    QStringList m_columns;
};

// A column key quoted for SQL: "name" or "table"."name".
QString quoteColumnKey(const QString &key);

} // namespace korvik::database
