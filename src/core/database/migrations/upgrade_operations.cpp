/*
 * Supplies the operations that schema upgrade steps are built from: adding a column, rebuilding a
 * table, replaying stored SQL, formatting a date and renumbering the turnover book. Table shapes
 * come from the descriptors, while indexes, triggers and views are replayed from the text SQLite
 * stored for them. A rebuild therefore reads those texts first, replaces the table, and hands them
 * to runStoredStatement last.
 */
#include "core/database/migrations/upgrade_operations.h"

#include "core/database/schema/kpo_year.h"
#include "core/database/schema/table_descriptor.h"
#include "core/database/session.h"
#include "core/database/workspace_migrator.h"
#include "core/errors/errors.h"

namespace korvik::database::migrations {

namespace {

bool pragmaIsOn(Session &session, const QString &pragma)
{
    const QList<SqlRow> rows = session.rawSelect(QStringLiteral("PRAGMA ") + pragma);
    return !rows.isEmpty() && rows.first().integer(pragma).value_or(0) != 0;
}

} // namespace

bool addColumnIfMissing(Session &session, const schema::TableDescriptor &table, const QString &column)
{
    const schema::ColumnDescriptor *declared = table.column(column);
    // An undeclared name is a mistake in the calling step, so it is reported before the database
    // is queried.
    if (!declared)
        throw ArgumentError(QStringLiteral("column"),
                            TechnicalText(QStringLiteral("%1 declares no column %2").arg(table.entityName(), column)));
    const QList<SqlRow> info = session.rawSelect(QStringLiteral("PRAGMA table_info(") +
                                                 schema::quoteIdentifier(table.entityName()) + QLatin1Char(')'));
    for (const SqlRow &row : info) {
        if (row.text(QStringLiteral("name")) == column)
            return false;
    }
    WorkspaceMigrator::addColumn(session, table, *declared);
    return true;
}

void runStoredStatement(Session &session, const QString &sql, const QString &objectName)
{
    // Only the ArgumentError of a malformed text is turned into a message for the user; other
    // failures pass through unchanged. Both rebuildTable and the step that restores a trigger call
    // this inside session.transaction, so the exception leaves through that transaction.
    try {
        session.execute(sql);
    } catch (const ArgumentError &) {
        throw StateError(QStringLiteral("Zapis šeme radnog prostora za „%1” nije ispravan, pa nadogradnja nije "
                                        "nastavljena. Podaci nisu menjani.")
                             .arg(objectName));
    }
}

// Each declared column is selected from the old table, so all of them must exist there before the
// call. Columns the descriptor doesn't declare are lost together with their data.
void rebuildTable(Session &session, const schema::TableDescriptor &table)
{
    // foreign_keys cannot change inside a transaction, so it is switched before the
    // rebuild's own transaction begins and restored after it ends, whatever happened.
    const bool foreignKeysWereOn = pragmaIsOn(session, QStringLiteral("foreign_keys"));
    if (foreignKeysWereOn)
        session.execute(QStringLiteral("PRAGMA foreign_keys = OFF"));

    auto rebuild = [&table](Session &s) {
        // The stored statements have to be read before the drop, because SQLite deletes a table's
        // indexes and triggers along with it.
        const QString name = table.entityName();
        // Indexes SQLite made by itself have no SQL and come back with the new table.
        const QList<SqlRow> stored = s.rawSelect(
            QStringLiteral("SELECT name, sql FROM sqlite_master WHERE tbl_name = ? AND type IN ('index', 'trigger', "
                           "'view') AND sql IS NOT NULL ORDER BY rowid"),
            {name});

        // The alias has the same columns under another name, for example "tmp_for_copy_payments",
        // so both tables can exist while the rows are copied.
        const schema::TableDescriptor copy = table.createAlias(QStringLiteral("tmp_for_copy_") + name);
        s.execute(copy.createStatement());
        QStringList columns;
        for (const QString &column : table.columnNames())
            columns.append(schema::quoteIdentifier(column));
        // One list serves both sides of the copy, so values are matched by name even if the old
        // table holds its columns in another order.
        const QString list = columns.join(QStringLiteral(", "));
        s.execute(QStringLiteral("INSERT INTO ") + schema::quoteIdentifier(copy.aliasedName()) + QStringLiteral(" (") +
                  list + QStringLiteral(") SELECT ") + list + QStringLiteral(" FROM ") + schema::quoteIdentifier(name));
        // With foreign keys on, SQLite would first delete the rows implicitly and act on the rows
        // that refer to them.
        s.execute(QStringLiteral("DROP TABLE ") + schema::quoteIdentifier(name));

        // The legacy rename leaves other tables' references alone, as the procedure asks.
        const bool legacyWasOn = pragmaIsOn(s, QStringLiteral("legacy_alter_table"));
        if (!legacyWasOn)
            s.execute(QStringLiteral("PRAGMA legacy_alter_table = ON"));
        s.execute(QStringLiteral("ALTER TABLE ") + schema::quoteIdentifier(copy.aliasedName()) +
                  QStringLiteral(" RENAME TO ") + schema::quoteIdentifier(name));
        if (!legacyWasOn)
            s.execute(QStringLiteral("PRAGMA legacy_alter_table = OFF"));

        // This waits for the rename because the stored texts use the table's final name. They run
        // in rowid order, the order in which they were read.
        for (const SqlRow &row : stored)
            runStoredStatement(s, row.requireText(QStringLiteral("sql")), row.requireText(QStringLiteral("name")));
    };

    try {
        session.transaction(rebuild);
    } catch (...) {
        if (foreignKeysWereOn)
            session.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
        throw;
    }
    if (foreignKeysWereOn)
        session.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
}

QString formatMigrationDate(const QDateTime &dateTime)
{
    // Converting before taking the date matters near midnight: 4 March 23:30 UTC is already 5
    // March in a zone one hour ahead.
    return dateTime.toLocalTime().date().toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char('.');
}

QString renumberTurnoverBookSql()
{
    // Numbers restart at 1 in each year, and id settles equal dates: id 4 on 1 January, then ids 2
    // and 9 on 3 January, become 1, 2 and 3. The old entry_number plays no part in the ranking, so
    // running it again gives the same result.
    return QStringLiteral("WITH ranked AS (SELECT id, ROW_NUMBER() OVER (PARTITION BY ") + schema::kpoYearSql() +
           QStringLiteral(" ORDER BY entry_date, id) AS row_number FROM kpo_entries) UPDATE kpo_entries SET "
                          "entry_number = (SELECT row_number FROM ranked WHERE ranked.id = kpo_entries.id)");
}

} // namespace korvik::database::migrations
