/*
 * Checks the stored schema version over a read-only connection before handing out any session, so
 * a caller never holds a workspace of another version.
 */
#include "core/database/read_only_workspace.h"

#include "core/database/connection.h"
#include "core/database/schema/workspace_schema.h"
#include "core/database/workspace_migrator.h"
#include "core/errors/errors.h"

namespace korvik::database {

std::unique_ptr<ReadOnlyWorkspace> ReadOnlyWorkspace::open(const QString &path)
{
    auto connection = Connection::open(path, Connection::Mode::ReadOnly);
    const int version = readStoredVersion(*connection);
    // Version 0 is tested first because it would also fail the next comparison and get the wrong
    // message.
    if (version == 0)
        throw StateError(TechnicalText(QStringLiteral("Workspace is not initialized")));
    if (version != schema::kSchemaVersion)
        throw StateError(TechnicalText(QStringLiteral("Open this workspace in Trevalo first")));
    return std::unique_ptr<ReadOnlyWorkspace>(new ReadOnlyWorkspace(std::move(connection)));
}

// The session is built from *m_connection, so m_connection must stay declared before m_session.
ReadOnlyWorkspace::ReadOnlyWorkspace(std::unique_ptr<Connection> connection)
    : m_connection(std::move(connection)), m_session(*m_connection)
{
}

// Defined here because unique_ptr needs the complete Connection type to delete it.
ReadOnlyWorkspace::~ReadOnlyWorkspace() = default;

} // namespace korvik::database
