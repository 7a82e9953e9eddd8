#pragma once

#include "core/database/schema/schema_makers.h"
#include "core/database/schema/table_descriptor.h"

#include <QList>
#include <QString>

#include <functional>

namespace korvik::database {

class Connection;
class SqliteError;
class Session;

// What an opening did, for diagnostics and tests.
struct OpenReport
{
    int storedVersion = 0;
    bool created = false;
    bool upgraded = false;
    schema::KpoIndexMend kpoIndex = schema::KpoIndexMend::AlreadyCurrent;
    QString kpoIndexFailure;
};

// Brings a workspace file to the current schema while its connection opens: creation of a
// new file, the upgrade of an older one (steps registered by version), and the statement
// that runs before every opening. A file that is not SQLite, or was written by a newer
// program, is refused before anything is written to it.
class WorkspaceMigrator
{
public:
    struct UpgradeStep
    {
        int version; // runs when the stored version is below this
        std::function<void(Session &)> run;
    };

    explicit WorkspaceMigrator(QList<UpgradeStep> steps = {});

    OpenReport open(Connection &connection) const;

    // Primitives the upgrade steps are written with.
    static void createTable(Session &session, const schema::TableDescriptor &table);
    static bool hasColumn(Session &session, const QString &table, const QString &column);
    // ALTER TABLE ... ADD COLUMN with the column's declared definition.
    static void addColumn(Session &session, const schema::TableDescriptor &table,
                          const schema::ColumnDescriptor &column);

private:
    OpenReport openSteps(Connection &connection) const;
    void upgrade(Session &session, int from) const;

    QList<UpgradeStep> m_steps;
};

// The Serbian texts of the refusals, shared with the read-only opening.
QString corruptWorkspaceMessage();
QString newerWorkspaceMessage(int storedVersion);
// Reads user_version, turning "not a database" and corruption into the Serbian error.
int readStoredVersion(Connection &connection);
// The Serbian error for an opening failure the user can act on (damaged file, locked, read
// only, disk full, cannot open); other SQLite errors are rethrown unchanged.
[[noreturn]] void rethrowOpenFailure(const SqliteError &error, const QString &path);

} // namespace korvik::database
