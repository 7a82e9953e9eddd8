#pragma once

#include "core/database/session.h"

#include <memory>

namespace korvik::database {

class Connection;

// A workspace file opened read-only on the calling thread, without a worker: the
// background agent reads through it. It opens only a file at the current schema version
// and never writes.
class ReadOnlyWorkspace
{
public:
    // Fails with "Workspace is not initialized" (version 0), "Open this workspace in
    // Trevalo first" (any other version) or the Serbian error of a file that is not SQLite.
    static std::unique_ptr<ReadOnlyWorkspace> open(const QString &path);
    ~ReadOnlyWorkspace();

    Session &session() { return m_session; }

private:
    explicit ReadOnlyWorkspace(std::unique_ptr<Connection> connection);

    std::unique_ptr<Connection> m_connection;
    Session m_session;
};

} // namespace korvik::database
