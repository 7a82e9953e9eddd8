#pragma once

// The SQL text of the session's statements. Identifiers come only from table descriptors
// (every column key is checked against them here); values are left as '?' parameters.

#include "core/database/schema/table_descriptor.h"
#include "core/database/select_query.h"

namespace korvik::database {

// A column key of a statement on one table: the bare name or "table.name".
void checkColumnKey(const schema::TableDescriptor &table, const QString &key);
void checkFilter(const schema::TableDescriptor &table, const std::optional<Filter> &filter);
QString whereClause(const std::optional<Filter> &filter);
// verb is "INSERT" or "INSERT OR IGNORE"; params receives the values in order.
QString insertStatement(const char *verb, const schema::TableDescriptor &table, const QList<ColumnValue> &values,
                        QList<SqlValue> &params);
QString selectStatement(const SelectQuery &query, QList<SqlValue> &params);

} // namespace korvik::database
