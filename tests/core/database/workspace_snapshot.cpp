#include "legacy_workspace.h"

#include "core/database/schema/workspace_schema.h"
#include "core/database/session.h"

#include <QRegularExpression>

namespace korvik::database::testing {

namespace {

QString quoted(const QString &name)
{
    return schema::quoteIdentifier(name);
}

// Text is put in quotes so that the text 1 and the integer 1 differ in the output, as '1' and 1.
// Whatever is not integer, real or text ends as NULL.
QString valueText(const SqlValue &value)
{
    if (const auto *number = std::get_if<qint64>(&value))
        return QString::number(*number);
    if (const auto *real = std::get_if<double>(&value))
        return QString::number(*real);
    if (const auto *text = std::get_if<QString>(&value))
        return QLatin1Char('\'') + *text + QLatin1Char('\'');
    return QStringLiteral("NULL");
}

} // namespace

QStringList schemaSnapshot(Session &session)
{
    QStringList lines;
    const QList<SqlRow> tables =
        session.rawSelect(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
    for (const SqlRow &t : tables) {
        const QString table = t.requireText(QStringLiteral("name"));
        lines.append(QStringLiteral("table ") + table);
        QStringList columns;
        for (const SqlRow &c : session.rawSelect(QStringLiteral("SELECT * FROM pragma_table_info(?)"), {table})) {
            columns.append(
                QStringLiteral("  column %1 %2 notnull=%3 default=%4 pk=%5")
                    .arg(c.requireText(QStringLiteral("name")), c.text(QStringLiteral("type")).value_or(QString()))
                    .arg(c.integer(QStringLiteral("notnull")).value_or(-1))
                    .arg(valueText(c.value(QStringLiteral("dflt_value"))))
                    .arg(c.integer(QStringLiteral("pk")).value_or(-1)));
        }
        // ALTER TABLE adds columns at the end; sorting hides that difference from a table created
        // whole.
        columns.sort();
        lines.append(columns);
        QStringList indexes;
        for (const SqlRow &i : session.rawSelect(QStringLiteral("SELECT * FROM pragma_index_list(?)"), {table})) {
            const QString index = i.requireText(QStringLiteral("name"));
            QStringList keys;
            // key = 1 leaves out the columns SQLite appends to an index by itself. The keys stay
            // in seqno order, because an index on (a, b) is not one on (b, a). An expression has
            // no column name and prints the fallback.
            for (const SqlRow &k : session.rawSelect(
                     QStringLiteral("SELECT * FROM pragma_index_xinfo(?) WHERE key = 1 ORDER BY seqno"), {index}))
                keys.append(QStringLiteral("%1:%2:%3")
                                .arg(k.text(QStringLiteral("name")).value_or(QStringLiteral("<expr>")))
                                .arg(k.integer(QStringLiteral("desc")).value_or(0))
                                .arg(k.text(QStringLiteral("coll")).value_or(QString())));
            const QList<SqlRow> sql = session.rawSelect(
                QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index' AND name = ?"), {index});
            // Indexes that SQLite makes for PRIMARY KEY and UNIQUE have NULL as their stored
            // statement and print an empty sql.
            indexes.append(
                QStringLiteral("  index %1 unique=%2 origin=%3 partial=%4 keys=%5 sql=%6")
                    .arg(index)
                    .arg(i.integer(QStringLiteral("unique")).value_or(-1))
                    .arg(i.text(QStringLiteral("origin")).value_or(QString()))
                    .arg(i.integer(QStringLiteral("partial")).value_or(-1))
                    .arg(keys.join(QLatin1Char(',')),
                         sql.isEmpty() ? QString() : sql.first().text(QStringLiteral("sql")).value_or(QString())));
        }
        indexes.sort();
        lines.append(indexes);
        QStringList keys;
        // A reference that names no parent column has NULL in "to". A composite key gives one line
        // per column.
        for (const SqlRow &f : session.rawSelect(QStringLiteral("SELECT * FROM pragma_foreign_key_list(?)"), {table}))
            keys.append(QStringLiteral("  foreign key %1 -> %2(%3) update=%4 delete=%5 match=%6")
                            .arg(f.requireText(QStringLiteral("from")), f.requireText(QStringLiteral("table")),
                                 f.text(QStringLiteral("to")).value_or(QStringLiteral("<key>")),
                                 f.text(QStringLiteral("on_update")).value_or(QString()),
                                 f.text(QStringLiteral("on_delete")).value_or(QString()),
                                 f.text(QStringLiteral("match")).value_or(QString())));
        keys.sort();
        lines.append(keys);
    }
    for (const SqlRow &trigger : session.rawSelect(
             QStringLiteral("SELECT name, tbl_name, sql FROM sqlite_master WHERE type = 'trigger' ORDER BY name")))
        lines.append(QStringLiteral("trigger %1 on %2: %3")
                         .arg(trigger.requireText(QStringLiteral("name")),
                              trigger.requireText(QStringLiteral("tbl_name")),
                              trigger.requireText(QStringLiteral("sql"))));
    return lines;
}

QStringList dataSnapshot(Session &session)
{
    QStringList lines;
    // Tables the file lacks are skipped, so a file of an older version can be dumped as well.
    for (const schema::TableDescriptor &table : schema::workspaceTables()) {
        const QList<SqlRow> exists = session.rawSelect(
            QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?"), {table.entityName()});
        if (exists.isEmpty())
            continue;
        for (const SqlRow &row : session.rawSelect(QStringLiteral("SELECT * FROM ") + quoted(table.entityName()) +
                                                   QStringLiteral(" ORDER BY rowid"))) {
            QStringList cells;
            QStringList keys = row.keys();
            // With cells in name order, a column's position in the table does not show.
            keys.sort();
            for (const QString &key : keys)
                cells.append(key + QLatin1Char('=') + valueText(row.value(key)));
            lines.append(table.entityName() + QStringLiteral(": ") + cells.join(QStringLiteral(", ")));
        }
    }
    return lines;
}

QStringList comparableDataSnapshot(Session &session)
{
    // Masks digits only: created_at=1700000000 is replaced, while created_at=NULL stays and still
    // shows as a difference. Times in tables other than bank_accounts must match exactly.
    static const QRegularExpression stamp(QStringLiteral("(created_at|updated_at)=\\d+"));
    QStringList lines = dataSnapshot(session);
    for (QString &line : lines) {
        if (line.startsWith(QLatin1String("bank_accounts:")))
            line.replace(stamp, QStringLiteral("\\1=<now>"));
    }
    return lines;
}

} // namespace korvik::database::testing
