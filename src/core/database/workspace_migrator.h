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
// that runs before every opening. A file that is not SQLite, is damaged (shorter than a
// header, or failing SQLite's integrity check), cannot be written, or was written by a newer
// program, is refused before anything is written to it.
//
// Creation and upgrade run as one immediate transaction that re-reads the stored version
// once it holds the write lock and runs the integrity check again before it commits: a
// second process opening the same old file waits for the first and then finds the work
// done, and an upgrade that fails leaves the file exactly as it was.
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
    OpenReport openSteps(Connection &connection, bool &wrote) const;
    void createOrUpgrade(Session &session, OpenReport &report) const;
    void upgrade(Session &session, int from) const;

    QList<UpgradeStep> m_steps;
};

// The Serbian texts of the refusals, shared with the read-only opening and the account
// check. corruptWorkspaceMessage() says the file was not changed: it is given only while
// nothing has been written.
QString corruptWorkspaceMessage();
QString damagedAfterWritingMessage();
QString newerWorkspaceMessage(int storedVersion);
QString readOnlyWorkspaceMessage();
QString incompatibleWorkspaceMessage();
// Reads user_version, turning "not a database" and corruption into the Serbian error.
int readStoredVersion(Connection &connection);
// A file of 1 to 99 bytes is no SQLite file (whose header alone is 100 bytes); SQLite would
// read a 1-byte one as empty and write a new database over it. Refused with the corrupt-file
// text; a missing or empty file passes.
void refuseTruncatedWorkspaceFile(const QString &path);
// Runs PRAGMA integrity_check, which unlike the quick check also compares every index with
// its table; a damaged file is refused with the corrupt-file text.
void requireIntact(Connection &connection);
// The Serbian error for an opening failure the user can act on (damaged file, locked, read
// only, disk full, cannot open); other SQLite errors are rethrown unchanged. After writing
// began, damage is reported without the claim that the file is unchanged.
enum class WrittenYet { No, Yes };
[[noreturn]] void rethrowOpenFailure(const SqliteError &error, const QString &path,
                                     WrittenYet written = WrittenYet::No);

} // namespace korvik::database
