#include "core/database/workspace_migrator.h"

#include "core/database/connection.h"
#include "core/database/database_errors.h"
#include "core/database/schema/workspace_schema.h"
#include "core/database/session.h"

#include <QFileInfo>
#include <QSet>

#include <sqlite3.h>

namespace korvik::database {

namespace {

constexpr qint64 kSqliteHeaderSize = 100;

// The upgrade of a large workspace holds the write lock for a while; a second process
// opening the same file waits that long for it instead of failing.
constexpr int kOpeningBusyTimeoutMs = 120'000;

class BusyTimeoutScope
{
public:
    BusyTimeoutScope(Connection &connection, int milliseconds) : m_connection(connection)
    {
        m_connection.setBusyTimeout(milliseconds);
    }
    ~BusyTimeoutScope() { m_connection.setBusyTimeout(Connection::kDefaultBusyTimeoutMs); }
    BusyTimeoutScope(const BusyTimeoutScope &) = delete;
    BusyTimeoutScope &operator=(const BusyTimeoutScope &) = delete;

private:
    Connection &m_connection;
};

// Failures the user can act on, which get their own text; any other SQLite error inside
// creation or upgrade means the file's content does not fit its stored version.
bool isActionable(int resultCode)
{
    switch (resultCode) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR:
        return true;
    default:
        return false;
    }
}

// Every declared table with every declared column: a stored version that says more than
// the file holds (a flipped header bit, a copy from a half-finished build) would otherwise
// open, and fail at the first query that needs what is missing.
void requireDeclaredSchema(Session &session)
{
    for (const schema::TableDescriptor &table : schema::workspaceTables()) {
        QSet<QString> present;
        for (const SqlRow &row :
             session.rawSelect(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table.entityName()}))
            present.insert(row.text(QStringLiteral("name")).value_or(QString()));
        for (const QString &column : table.columnNames()) {
            if (!present.contains(column))
                throw StateError(incompatibleWorkspaceMessage());
        }
    }
}

} // namespace

QString incompatibleWorkspaceMessage()
{
    return QStringLiteral("Radni prostor nije moguće pripremiti za ovu verziju programa jer njegov sadržaj ne "
                          "odgovara zapisanoj verziji šeme. Datoteka nije menjana.");
}

QString corruptWorkspaceMessage()
{
    return QStringLiteral("Datoteka radnog prostora nije ispravna SQLite baza ili je oštećena. Datoteka nije menjana.");
}

QString damagedAfterWritingMessage()
{
    return QStringLiteral("Datoteka radnog prostora je oštećena, pa otvaranje nije završeno. Vratite radni prostor "
                          "iz rezervne kopije.");
}

QString newerWorkspaceMessage(int storedVersion)
{
    return QStringLiteral("Radni prostor je sačuvala novija verzija programa Trevalo - Korvik (verzija šeme %1). "
                          "Ažurirajte program; podaci nisu menjani.")
        .arg(storedVersion);
}

QString readOnlyWorkspaceMessage()
{
    return fileFailureText(SQLITE_READONLY);
}

void rethrowOpenFailure(const SqliteError &e, const QString &path, WrittenYet written)
{
    switch (e.resultCode()) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        throw FileSystemError(written == WrittenYet::Yes ? damagedAfterWritingMessage() : corruptWorkspaceMessage(),
                              path);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        throw StateError(fileFailureText(e.resultCode()));
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
        throw FileSystemError(fileFailureText(e.resultCode()), path);
    case SQLITE_IOERR:
        throw FileSystemError(fileFailureText(SQLITE_CANTOPEN), path);
    default:
        throw e;
    }
}

int readStoredVersion(Connection &connection)
{
    try {
        const int version = connection.userVersion();
        // Reading the schema catches a damaged schema table before anything is written.
        connection.query(QStringLiteral("SELECT count(*) AS n FROM sqlite_master"));
        return version;
    } catch (const SqliteError &e) {
        rethrowOpenFailure(e, connection.path());
    }
    return 0;
}

void refuseTruncatedWorkspaceFile(const QString &path)
{
    const QFileInfo file(path);
    if (file.exists() && file.size() > 0 && file.size() < kSqliteHeaderSize)
        throw FileSystemError(corruptWorkspaceMessage(), path);
}

void requireIntact(Connection &connection)
{
    QList<SqlRow> rows;
    try {
        // Stops at the first fault: a damaged file needs one reason, not a hundred.
        rows = connection.query(QStringLiteral("PRAGMA integrity_check(1)"));
    } catch (const SqliteError &e) {
        rethrowOpenFailure(e, connection.path());
    }
    if (rows.size() != 1 || rows.first().text(QStringLiteral("integrity_check")) != QStringLiteral("ok"))
        throw FileSystemError(corruptWorkspaceMessage(), connection.path());
}

WorkspaceMigrator::WorkspaceMigrator(QList<UpgradeStep> steps) : m_steps(std::move(steps)) {}

OpenReport WorkspaceMigrator::open(Connection &connection) const
{
    bool wrote = false;
    try {
        return openSteps(connection, wrote);
    } catch (const SqliteError &e) {
        // Only the failures a user can act on get their own text; the rest keep SQLite's.
        rethrowOpenFailure(e, connection.path(), wrote ? WrittenYet::Yes : WrittenYet::No);
    }
    return {};
}

OpenReport WorkspaceMigrator::openSteps(Connection &connection, bool &wrote) const
{
    refuseTruncatedWorkspaceFile(connection.path());
    // Found here rather than at the first write, which may come long after the user began.
    if (!connection.isWritable())
        throw FileSystemError(readOnlyWorkspaceMessage(), connection.path());
    const BusyTimeoutScope patience(connection, kOpeningBusyTimeoutMs);

    OpenReport report;
    report.storedVersion = readStoredVersion(connection);
    if (report.storedVersion > schema::kSchemaVersion)
        throw StateError(newerWorkspaceMessage(report.storedVersion));
    // Before any step writes: an upgrade would otherwise carry damage into every table it
    // rebuilds and store the new version over it. The full check, not the quick one: that
    // compares no index with its table, and the steps (and later every save) update rows
    // through those indexes, which turns a wrong index entry into worse damage.
    requireIntact(connection);

    Session session(connection);
    if (report.storedVersion != schema::kSchemaVersion) {
        createOrUpgrade(session, report);
        wrote = report.created || report.upgraded;
    } else {
        requireDeclaredSchema(session);
    }
    // Upgrades from 15 on never rebuild the turnover-book index, so it may still be UTC-keyed.
    report.kpoIndex = schema::mendKpoYearNumberIndex(session, &report.kpoIndexFailure);
    wrote = wrote || report.kpoIndex == schema::KpoIndexMend::Mended;

    // Foreign keys can only be switched outside a transaction.
    session.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
    return report;
}

void WorkspaceMigrator::createOrUpgrade(Session &session, OpenReport &report) const
{
    // A rebuild drops its old table; with foreign keys on, that would delete or refuse
    // through the references. A new connection has them off, and they cannot change
    // inside the transaction below.
    session.execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
    auto work = [this, &report](Session &s) {
        // Read again under the write lock: another process may have done the work while
        // this one waited for the lock.
        const int locked = s.connection().userVersion();
        if (locked == schema::kSchemaVersion)
            return;
        if (locked > schema::kSchemaVersion)
            throw StateError(newerWorkspaceMessage(locked));
        if (locked == 0) {
            schema::createWorkspaceSchema(s);
            report.created = true;
        } else {
            upgrade(s, locked);
            report.upgraded = true;
        }
        requireDeclaredSchema(s);
        s.connection().setUserVersion(schema::kSchemaVersion);
        // Still inside the transaction: damage the steps met but the first check could not
        // see is refused here and rolled back, never committed as a finished upgrade.
        requireIntact(s.connection());
    };
    try {
        session.transaction(work);
    } catch (const SqliteError &e) {
        report.created = report.upgraded = false;
        if (isActionable(e.resultCode()))
            throw;
        // A missing table, a column already there, a constraint the old rows break: the
        // file is not what its version says. The transaction is undone, so it is unchanged.
        throw StateError(incompatibleWorkspaceMessage());
    } catch (...) {
        report.created = report.upgraded = false;
        throw;
    }
}

void WorkspaceMigrator::upgrade(Session &session, int from) const
{
    bool covered = false;
    for (const UpgradeStep &step : m_steps) {
        if (from < step.version) {
            step.run(session);
            covered = true;
        }
    }
    if (!covered)
        throw StateError(QStringLiteral("Ova verzija programa ne može da nadogradi radni prostor sa verzije šeme %1. "
                                        "Podaci nisu menjani.")
                             .arg(from));
}

void WorkspaceMigrator::createTable(Session &session, const schema::TableDescriptor &table)
{
    session.execute(table.createStatement());
}

bool WorkspaceMigrator::hasColumn(Session &session, const QString &table, const QString &column)
{
    for (const SqlRow &row : session.rawSelect(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table})) {
        if (row.text(QStringLiteral("name")) == column)
            return true;
    }
    return false;
}

void WorkspaceMigrator::addColumn(Session &session, const schema::TableDescriptor &table,
                                  const schema::ColumnDescriptor &column)
{
    session.execute(QStringLiteral("ALTER TABLE ") + schema::quoteIdentifier(table.aliasedName()) +
                    QStringLiteral(" ADD COLUMN ") + column.definition());
}

} // namespace korvik::database
