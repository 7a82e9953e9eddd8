#pragma once

// The baselines' reading of one result row with the bare SQLite C API: every column into a
// C++ value (texts as QString), as the database layer reads it, so the ratios compare like
// with like.

#include "core/database/sql_value.h"

#include <QList>
#include <QString>

#include <sqlite3.h>

namespace korvik::benchmarks {

inline QList<database::SqlValue> readBareRow(sqlite3_stmt *stmt)
{
    const int count = sqlite3_column_count(stmt);
    QList<database::SqlValue> values;
    values.reserve(count);
    for (int c = 0; c < count; ++c) {
        switch (sqlite3_column_type(stmt, c)) {
        case SQLITE_INTEGER:
            values.append(qint64(sqlite3_column_int64(stmt, c)));
            break;
        case SQLITE_TEXT:
            values.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, c)),
                                            sqlite3_column_bytes(stmt, c)));
            break;
        default:
            values.append(database::SqlValue{});
            break;
        }
    }
    return values;
}

} // namespace korvik::benchmarks
