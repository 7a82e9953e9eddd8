#pragma once

#include "core/database/sql_value.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace korvik::database {
class Session;
}

namespace korvik::database::testing {

// Workspace files as older versions of the program left them, written with the bare
// SQLite C API from the current declarations and the version that introduced each table
// and column. The tables of such a file have the columns of their version: the ones the
// table was created with in declaration order, each later one appended, as ADD COLUMN does.

// The version that created the table (1: part of the first schema).
int tableIntroducedIn(const QString &table);
// The version that added the column (its table's version when it came with the table).
int columnIntroducedIn(const QString &table, const QString &column);
// The columns of the table in a file at this version, in their physical order; empty when
// the table does not exist yet.
QStringList legacyColumns(const QString &table, int version);

struct SampleRow
{
    QString table;
    qint64 id = 0;
    QList<ColumnValue> values; // only the columns the table has at the version

    SqlValue value(const QString &column) const;
    bool has(const QString &column) const;
    void set(const QString &column, const SqlValue &value);
};

// Rows of every table the file has at this version: two companies, three clients, four
// documents (one imported from SEF once the version knows imports), their items, a
// turnover book spanning a local New Year, a payment, and one row in each later table.
QList<SampleRow> sampleRows(int version);

// Writes a new file at this version (10 to 36) with sampleRows(version) in it.
void writeLegacyWorkspace(const QString &path, int version);

// Runs one statement on the file through the bare C API (to damage or adjust a fixture).
void execOnFile(const QString &path, const QString &sql);

// The schema of an open file as comparable lines: per table its sorted PRAGMA table_info
// rows, its indexes with their columns and SQL, its foreign keys and its triggers' SQL.
QStringList schemaSnapshot(Session &session);
// Every row of every workspace table, one line per row, columns by name.
QStringList dataSnapshot(Session &session);
// The same with the stamps that depend on when an upgrade ran put as "<now>": the bank
// account the upgrade moves out of the company row carries the time the step ran.
QStringList comparableDataSnapshot(Session &session);

// Local midnight of the given day as Unix seconds (turnover-book dates are stored so).
qint64 localMidnight(int year, int month, int day);

} // namespace korvik::database::testing
