#pragma once

#include <QDateTime>
#include <QString>

namespace korvik::database {
class Session;
}

namespace korvik::database::schema {
class TableDescriptor;
}

namespace korvik::database::migrations {

// Adds the column with its declared definition unless PRAGMA table_info already lists it
// (exact, case-sensitive name), so a step that stopped half-way can run again. Returns
// whether the column was added.
bool addColumnIfMissing(Session &session, const schema::TableDescriptor &table, const QString &column);

// Rebuilds the table to its declared definition by SQLite's generalized ALTER TABLE
// procedure, in a transaction of its own: the rows are copied column by column into a
// "tmp_for_copy_" table that then takes the old name, and the table's stored indexes and
// triggers are made again. Foreign keys are off for the rebuild when they were on.
void rebuildTable(Session &session, const schema::TableDescriptor &table);

// Runs SQL text that was read from the file itself (a stored index or trigger statement).
// The text must be exactly one statement: anything after it is refused, so a damaged or
// tampered schema cannot smuggle further statements into an upgrade.
void runStoredStatement(Session &session, const QString &sql, const QString &objectName);

// "05.03.2024." for 5 March 2024 in local time.
QString formatMigrationDate(const QDateTime &dateTime);

// The statement that renumbers the turnover book 1, 2, ... within each turnover-book year,
// by entry date and then id.
QString renumberTurnoverBookSql();

} // namespace korvik::database::migrations
