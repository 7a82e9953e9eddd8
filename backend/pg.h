#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

struct pg_conn;
struct pg_result;

namespace korvik::backend {

// A failed statement, with PostgreSQL's SQLSTATE and texts (empty when the connection failed).
class PgError : public std::runtime_error
{
public:
    PgError(const std::string &message, std::string sqlState, std::string detail = {}, std::string hint = {});
    const std::string &sqlState() const { return m_sqlState; }
    const std::string &detail() const { return m_detail; }
    const std::string &hint() const { return m_hint; }
    // The connection itself is gone (no SQLSTATE from the server).
    bool connectionLost() const { return m_sqlState.empty() || m_sqlState.rfind("08", 0) == 0; }

private:
    std::string m_sqlState;
    std::string m_detail;
    std::string m_hint;
};

class PgResult
{
public:
    explicit PgResult(pg_result *result);
    ~PgResult();
    PgResult(PgResult &&other) noexcept;
    PgResult &operator=(PgResult &&) = delete;
    PgResult(const PgResult &) = delete;

    int rows() const;
    bool isNull(int row, int column) const;
    std::string text(int row, int column) const;

private:
    pg_result *m_result;
};

using PgParams = std::vector<std::optional<std::string>>; // text form; nullopt is NULL

// One libpq connection. Statements are prepared once per connection by name; parameters
// are always bound, never spliced into the SQL text.
class PgConnection
{
public:
    explicit PgConnection(const std::string &conninfo);
    ~PgConnection();
    PgConnection(const PgConnection &) = delete;
    PgConnection &operator=(const PgConnection &) = delete;

    // Runs a script (several statements) without parameters.
    void execScript(const std::string &sql);
    PgResult exec(const std::string &sql, const PgParams &params);
    PgResult execPrepared(const std::string &name, const std::string &sql, const PgParams &params);
    bool isBroken() const;

private:
    PgResult check(pg_result *result);

    pg_conn *m_conn = nullptr;
    std::set<std::string> m_prepared;
};

// Connections for the request threads, opened on first need up to `size`; a caller waits
// while all are leased. A lease whose connection broke hands back a fresh one next time.
class PgPool
{
public:
    PgPool(std::string conninfo, std::size_t size);

    class Lease
    {
    public:
        Lease(PgPool &pool, std::unique_ptr<PgConnection> connection);
        ~Lease();
        Lease(Lease &&) = delete;
        PgConnection *operator->() const { return m_connection.get(); }
        PgConnection &operator*() const { return *m_connection; }

    private:
        PgPool &m_pool;
        std::unique_ptr<PgConnection> m_connection;
    };

    std::unique_ptr<Lease> lease();

private:
    void giveBack(std::unique_ptr<PgConnection> connection);

    std::string m_conninfo;
    std::size_t m_size;
    std::size_t m_open = 0;
    std::vector<std::unique_ptr<PgConnection>> m_idle;
    std::mutex m_mutex;
    std::condition_variable m_available;
};

} // namespace korvik::backend
