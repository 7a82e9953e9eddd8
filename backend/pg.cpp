/*
 * Wraps libpq connections, results and errors in owning C++ types and shares connections between
 * threads. Raw statement results go through check(), which hands back an owning PgResult or throws
 * PgError with the server's texts. PgPool::lease() takes an idle connection or opens one, and the
 * Lease's destructor passes it to giveBack(), which keeps it or drops it if broken. The pool's
 * mutex guards the idle list and the open count, but a connection has no lock of its own and
 * relies on having one lease holder at a time.
 */
#include "backend/pg.h"

#include <libpq-fe.h>

namespace korvik::backend {

namespace {

std::string field(const PGresult *result, int code)
{
    // Null when the server sent no such field, and a std::string must not be built from null.
    const char *value = PQresultErrorField(result, code);
    return value ? std::string(value) : std::string();
}

} // namespace

PgError::PgError(const std::string &message, std::string sqlState, std::string detail, std::string hint)
    : std::runtime_error(message), m_sqlState(std::move(sqlState)), m_detail(std::move(detail)), m_hint(std::move(hint))
{
}

PgResult::PgResult(pg_result *result) : m_result(result) {}

PgResult::~PgResult()
{
    if (m_result)
        PQclear(m_result);
}

PgResult::PgResult(PgResult &&other) noexcept : m_result(other.m_result)
{
    // Without this both destructors would clear the same result.
    other.m_result = nullptr;
}

int PgResult::rows() const
{
    return PQntuples(m_result);
}

bool PgResult::isNull(int row, int column) const
{
    return PQgetisnull(m_result, row, column) != 0;
}

std::string PgResult::text(int row, int column) const
{
    // SQL NULL also reads as an empty string here; only isNull() tells the two apart.
    return std::string(PQgetvalue(m_result, row, column), std::size_t(PQgetlength(m_result, row, column)));
}

PgConnection::PgConnection(const std::string &conninfo) : m_conn(PQconnectdb(conninfo.c_str()))
{
    if (PQstatus(m_conn) != CONNECTION_OK) {
        const std::string message = PQerrorMessage(m_conn);
        // The destructor does not run for a constructor that throws, so the handle is freed here,
        // after the message, which lives inside it, has been copied.
        PQfinish(m_conn);
        m_conn = nullptr;
        throw PgError("cannot connect to PostgreSQL: " + message, {});
    }
    // Requests must not hang a request thread for ever on a lock or a runaway procedure.
    execScript("SET statement_timeout = '15s'; SET lock_timeout = '10s'; SET TIME ZONE 'UTC'");
}

PgConnection::~PgConnection()
{
    if (m_conn)
        PQfinish(m_conn);
}

bool PgConnection::isBroken() const
{
    return PQstatus(m_conn) != CONNECTION_OK;
}

PgResult PgConnection::check(pg_result *result)
{
    // Taken over first, so that the throws below free the result too.
    PgResult owned(result);
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
        return owned;
    // libpq gives no result when it could not send the statement or ran out of memory. The text
    // then comes from the connection, and the empty SQLSTATE makes connectionLost() true.
    if (!result)
        throw PgError(PQerrorMessage(m_conn), {});
    throw PgError(field(result, PG_DIAG_MESSAGE_PRIMARY).empty() ? PQerrorMessage(m_conn)
                                                                 : field(result, PG_DIAG_MESSAGE_PRIMARY),
                  field(result, PG_DIAG_SQLSTATE), field(result, PG_DIAG_MESSAGE_DETAIL),
                  field(result, PG_DIAG_MESSAGE_HINT));
}

void PgConnection::execScript(const std::string &sql)
{
    check(PQexec(m_conn, sql.c_str()));
}

namespace {

std::vector<const char *> pointersOf(const PgParams &params)
{
    std::vector<const char *> values;
    values.reserve(params.size());
    // The pointers lead into the strings of params, which must outlive the libpq call.
    for (const auto &p : params)
        values.push_back(p ? p->c_str() : nullptr);
    return values;
}

} // namespace

PgResult PgConnection::exec(const std::string &sql, const PgParams &params)
{
    const auto values = pointersOf(params);
    return check(PQexecParams(m_conn, sql.c_str(), int(values.size()), nullptr, values.data(), nullptr, nullptr, 0));
}

PgResult PgConnection::execPrepared(const std::string &name, const std::string &sql, const PgParams &params)
{
    // The name alone is the key: a later call with the same name and other SQL runs the first
    // statement. It is noted only after a successful prepare, so a failed one is tried again.
    if (!m_prepared.count(name)) {
        check(PQprepare(m_conn, name.c_str(), sql.c_str(), int(params.size()), nullptr));
        m_prepared.insert(name);
    }
    const auto values = pointersOf(params);
    return check(PQexecPrepared(m_conn, name.c_str(), int(values.size()), values.data(), nullptr, nullptr, 0));
}

PgPool::PgPool(std::string conninfo, std::size_t size) : m_conninfo(std::move(conninfo)), m_size(size) {}

PgPool::Lease::Lease(PgPool &pool, std::unique_ptr<PgConnection> connection)
    : m_pool(pool), m_connection(std::move(connection))
{
}

PgPool::Lease::~Lease()
{
    m_pool.giveBack(std::move(m_connection));
}

std::unique_ptr<PgPool::Lease> PgPool::lease()
{
    std::unique_lock lock(m_mutex);
    // m_open counts idle and leased connections together. With a size of 2, both leased, a third
    // caller sleeps here until giveBack() or a failed opening wakes it.
    m_available.wait(lock, [this] { return !m_idle.empty() || m_open < m_size; });
    if (!m_idle.empty()) {
        auto connection = std::move(m_idle.back());
        m_idle.pop_back();
        return std::make_unique<Lease>(*this, std::move(connection));
    }
    // The place is reserved before unlocking, so others cannot exceed the size while this thread
    // connects without holding up the pool.
    ++m_open;
    lock.unlock();
    try {
        return std::make_unique<Lease>(*this, std::make_unique<PgConnection>(m_conninfo));
    } catch (...) {
        lock.lock();
        --m_open;
        m_available.notify_one();
        throw;
    }
}

void PgPool::giveBack(std::unique_ptr<PgConnection> connection)
{
    std::lock_guard lock(m_mutex);
    if (connection->isBroken())
        --m_open;
    else
        m_idle.push_back(std::move(connection));
    // Either branch leaves something for one waiter: an idle connection or a free place to open
    // one.
    m_available.notify_one();
}

} // namespace korvik::backend
