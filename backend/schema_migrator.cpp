/*
 * Brings a database up to date by running those schema files whose names it has not yet recorded.
 * The file list is gathered before the database is touched, so a missing folder fails with nothing
 * changed. Under the advisory lock, a file is then looked up, read, run and recorded, and the
 * first failure stops the run while files committed earlier stay applied.
 */
#include "backend/schema_migrator.h"

#include "backend/pg.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace korvik::backend {

namespace {

// Any constant shared by every server of this schema.
constexpr const char *kLockKey = "724917";

std::string readFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

std::vector<std::string> applySchema(PgConnection &connection, const std::vector<std::filesystem::path> &folders)
{
    std::vector<std::filesystem::path> files;
    for (const auto &folder : folders) {
        if (!std::filesystem::is_directory(folder))
            throw std::runtime_error("schema folder not found: " + folder.string());
        std::vector<std::filesystem::path> inFolder;
        for (const auto &entry : std::filesystem::directory_iterator(folder))
            if (entry.is_regular_file() && entry.path().extension() == ".sql")
                inFolder.push_back(entry.path());
        // Directory order is unspecified. Names compare as text, so 10.sql comes before 9.sql
        // unless numbers are padded.
        std::sort(inFolder.begin(), inFolder.end());
        files.insert(files.end(), inFolder.begin(), inFolder.end());
    }

    std::vector<std::string> applied;
    // A session lock, which outlives the commits below and so needs an explicit unlock on both
    // ways out.
    connection.exec(std::string("SELECT pg_advisory_lock(") + kLockKey + ")", {});
    try {
        connection.execScript("CREATE TABLE IF NOT EXISTS korvik_schema_files ("
                              " name text PRIMARY KEY, applied_at timestamptz NOT NULL DEFAULT now())");
        for (const auto &file : files) {
            const std::string name = file.filename().string();
            // Only the bare file name counts: an edited file is not run again, and a name already
            // applied from one folder is skipped in the next.
            if (connection.exec("SELECT 1 FROM korvik_schema_files WHERE name = $1", {name}).rows() > 0)
                continue;
            const std::string sql = readFile(file);
            connection.execScript("BEGIN");
            try {
                // The file runs inside the transaction opened above, so it must not commit by
                // itself, and statements PostgreSQL refuses in a transaction, such as CREATE INDEX
                // CONCURRENTLY, fail here.
                connection.execScript(sql);
                connection.exec("INSERT INTO korvik_schema_files (name) VALUES ($1)", {name});
                connection.execScript("COMMIT");
            } catch (const PgError &e) {
                // After an error PostgreSQL refuses further statements until the transaction ends,
                // so without this the unlock below would fail too.
                connection.execScript("ROLLBACK");
                throw PgError(name + ": " + e.what(), e.sqlState(), e.detail(), e.hint());
            }
            applied.push_back(name);
        }
    } catch (...) {
        connection.exec(std::string("SELECT pg_advisory_unlock(") + kLockKey + ")", {});
        throw;
    }
    connection.exec(std::string("SELECT pg_advisory_unlock(") + kLockKey + ")", {});
    return applied;
}

} // namespace korvik::backend
