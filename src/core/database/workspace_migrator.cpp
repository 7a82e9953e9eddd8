#include "core/database/workspace_migrator.h"

#include "core/database/connection.h"
#include "core/database/database_errors.h"
#include "core/database/schema/workspace_schema.h"
#include "core/database/session.h"

#include <sqlite3.h>

namespace korvik::database {

QString corruptWorkspaceMessage()
{
    return QStringLiteral("Datoteka radnog prostora nije ispravna SQLite baza ili je oštećena. Datoteka nije menjana.");
}

QString newerWorkspaceMessage(int storedVersion)
{
    return QStringLiteral("Radni prostor je sačuvala novija verzija programa Trevalo - Korvik (verzija šeme %1). "
                          "Ažurirajte program; podaci nisu menjani.")
        .arg(storedVersion);
}

void rethrowOpenFailure(const SqliteError &e, const QString &path)
{
    switch (e.resultCode()) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        throw FileSystemError(corruptWorkspaceMessage(), path);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        throw StateError(QStringLiteral("Radni prostor trenutno koristi drugi program. Pokušajte ponovo."));
    case SQLITE_READONLY:
    case SQLITE_PERM:
        throw FileSystemError(QStringLiteral("U datoteku radnog prostora nije moguće upisivati. Proverite prava "
                                             "pristupa."),
                              path);
    case SQLITE_FULL:
        throw FileSystemError(QStringLiteral("Na disku nema dovoljno mesta za radni prostor."), path);
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR:
        throw FileSystemError(QStringLiteral("Datoteku radnog prostora nije moguće otvoriti."), path);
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

WorkspaceMigrator::WorkspaceMigrator(QList<UpgradeStep> steps) : m_steps(std::move(steps)) {}

OpenReport WorkspaceMigrator::open(Connection &connection) const
{
    try {
        return openSteps(connection);
    } catch (const SqliteError &e) {
        // Only the failures a user can act on get their own text; the rest keep SQLite's.
        rethrowOpenFailure(e, connection.path());
    }
    return {};
}

OpenReport WorkspaceMigrator::openSteps(Connection &connection) const
{
    OpenReport report;
    report.storedVersion = readStoredVersion(connection);
    Session session(connection);
    if (report.storedVersion > schema::kSchemaVersion)
        throw StateError(newerWorkspaceMessage(report.storedVersion));

    if (report.storedVersion == 0) {
        // One transaction, so a failed creation leaves the file as it was.
        auto create = [](Session &s) {
            schema::createWorkspaceSchema(s);
            s.connection().setUserVersion(schema::kSchemaVersion);
        };
        session.transaction(create);
        report.created = true;
    } else if (report.storedVersion != schema::kSchemaVersion) {
        upgrade(session, report.storedVersion);
        report.upgraded = true;
        // Upgrades from 15 on never rebuild the turnover-book index, so it may still be UTC-keyed.
        report.kpoIndex = schema::mendKpoYearNumberIndex(session, &report.kpoIndexFailure);
    } else {
        report.kpoIndex = schema::mendKpoYearNumberIndex(session, &report.kpoIndexFailure);
    }

    // Foreign keys can only be switched outside a transaction.
    session.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
    if (report.upgraded)
        connection.setUserVersion(schema::kSchemaVersion);
    return report;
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
