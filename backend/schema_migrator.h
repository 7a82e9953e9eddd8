#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace korvik::backend {

class PgConnection;

// Applies the plain SQL files of the schema folders at start, each once and in order (by file
// name, folder after folder), each in its own transaction together with its entry in
// korvik_schema_files. An advisory lock keeps two servers starting at once from applying a
// file twice. Returns the names applied now.
std::vector<std::string> applySchema(PgConnection &connection, const std::vector<std::filesystem::path> &folders);

} // namespace korvik::backend
