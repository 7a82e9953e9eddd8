/*
 * Frees request threads held by slow or idle clients by shutting down their sockets. An OpenSSL
 * info callback records a connection at its first handshake event, a free callback drops the
 * record with the TLS object, and handling() and answered() change its state in between. The
 * thread pool counts queued jobs in m_waiting and wakes the watchdog, which weighs that count
 * against the cuts under way. The records are shared under m_mutex, while the job queue has its
 * own lock. The guard must outlive both the guarded connections and the pool, as they point back
 * to it.
 */
#include "backend/connection_guard.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <openssl/ssl.h>
#include <sys/socket.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <vector>

namespace korvik::backend {

struct ConnectionGuard::Connection
{
    // A record starts in reading, becomes handling when the request is in and idle once it is
    // answered. It never returns to reading: the next request arrives while the state is still
    // idle, until handling() is called again.
    enum class State { reading, handling, idle };

    ConnectionGuard *guard = nullptr;
    int socket = -1;
    std::string address;
    // Settled once in opened(), so that released() takes back a count exactly when one was added.
    bool capped = true;
    // A trusted proxy's: it reuses idle connections at will, and one cut while the proxy sends
    // on it would fail a client's request; the proxy bounds them itself.
    bool proxied = false;
    State state = State::reading;
    Clock::time_point since; // the request began arriving, or the connection became idle
    // Stays true until the record is released. It marks a thread that is about to come free and
    // keeps the socket from being cut again.
    bool cut = false;
};

namespace {

// While connections wait for a thread, a connection idle for longer than this is cut, and so
// is one whose request has been arriving for longer: far beyond a request's time on any link
// a client of ours uses, and short enough for a queue of them to clear in moments.
constexpr auto kPressureGrace = std::chrono::milliseconds(250);
// Also bounds the delay from a missed notification: the pool notifies without holding m_mutex, so
// a wake can fall just before the watchdog starts to wait.
constexpr auto kWatchInterval = std::chrono::milliseconds(50);

// OpenSSL calls this while it frees an SSL object, with a null pointer when no record was ever
// stored, as for a connection of an unguarded context.
void freeConnection(void *, void *pointer, CRYPTO_EX_DATA *, int, long, void *)
{
    if (pointer)
        ConnectionGuard::released(static_cast<ConnectionGuard::Connection *>(pointer));
}

int connectionIndex()
{
    // A function static registers the index once, even when several threads arrive together. A
    // second index would not find the records stored under the first.
    static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, freeConnection);
    return index;
}

int guardIndex()
{
    // There is no free callback, because the context only points to the guard and does not own it.
    static const int index = CRYPTO_get_ex_new_index(CRYPTO_EX_INDEX_SSL_CTX, 0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

void onInfo(const SSL *ssl, int, int)
{
    // The callback fires many times during a handshake; a stored record shows that this connection
    // is already known.
    if (!SSL_is_server(const_cast<SSL *>(ssl)) || SSL_get_ex_data(ssl, connectionIndex()))
        return;
    auto *guard = static_cast<ConnectionGuard *>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), guardIndex()));
    if (!guard)
        return;
    ConnectionGuard::Connection *connection = nullptr;
    ConnectionGuard::opened(*guard, connection, SSL_get_fd(ssl));
    SSL_set_ex_data(const_cast<SSL *>(ssl), connectionIndex(), connection);
}

std::string peerAddress(int socket)
{
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    // On failure the address is empty, so such connections share one counter in m_perAddress.
    if (getpeername(socket, reinterpret_cast<sockaddr *>(&peer), &length) != 0)
        return {};
    char text[INET6_ADDRSTRLEN] = {};
    // The result is compared as text with uncappedAddresses. An IPv4 client on an IPv6 socket
    // comes out in the ::ffff: form and has to be listed that way.
    if (peer.ss_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in *>(&peer)->sin_addr, text, sizeof text);
    else if (peer.ss_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6 *>(&peer)->sin6_addr, text, sizeof text);
    return text;
}

} // namespace

// httplib's own pool, counting the connections that wait for a thread.
class GuardedThreadPool : public httplib::TaskQueue
{
public:
    GuardedThreadPool(ConnectionGuard &guard, std::size_t threads) : m_guard(guard)
    {
        // Started in the body because work() uses the queue, mutex and condition, which are
        // declared after m_threads and do not exist yet while it is initialised.
        for (std::size_t i = 0; i < threads; ++i)
            m_threads.emplace_back([this] { work(); });
    }

    ~GuardedThreadPool() override { shutdown(); }

    void enqueue(std::function<void()> job) override
    {
        {
            // Counted with the queue under its lock: a worker may take the job at once.
            std::lock_guard lock(m_mutex);
            m_jobs.push_back(std::move(job));
            ++m_guard.m_waiting;
        }
        m_available.notify_one();
        // Wakes the watchdog at once, so that a new connection need not wait for the next 50 ms
        // tick before a thread is freed for it.
        m_guard.m_wake.notify_one();
    }

    void shutdown() override
    {
        {
            std::lock_guard lock(m_mutex);
            // httplib calls shutdown() itself and the destructor calls it again; the flag keeps
            // the threads from being joined twice.
            if (m_shutdown)
                return;
            m_shutdown = true;
        }
        m_available.notify_all();
        for (std::thread &thread : m_threads)
            thread.join();
    }

private:
    void work()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(m_mutex);
                m_available.wait(lock, [this] { return m_shutdown || !m_jobs.empty(); });
                // Jobs queued before the shutdown still run, as a worker leaves only when the
                // queue is empty.
                if (m_shutdown && m_jobs.empty())
                    return;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
                --m_guard.m_waiting;
            }
            // Runs without the lock, because a job lasts as long as its connection and would hold
            // up the other workers.
            job();
        }
    }

    ConnectionGuard &m_guard;
    std::vector<std::thread> m_threads;
    std::deque<std::function<void()>> m_jobs;
    std::mutex m_mutex;
    std::condition_variable m_available;
    bool m_shutdown = false;
};

ConnectionGuard::ConnectionGuard(ConnectionLimits limits) : m_limits(std::move(limits))
{
    m_watchdog = std::thread([this] { watch(); });
}

ConnectionGuard::~ConnectionGuard()
{
    {
        // Set under the lock so that watch() cannot miss it between its test and its wait.
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_watchdog.join();
}

void ConnectionGuard::install(ssl_ctx_st *context)
{
    SSL_CTX_set_ex_data(context, guardIndex(), this);
    SSL_CTX_set_info_callback(context, onInfo);
}

httplib::TaskQueue *ConnectionGuard::newTaskQueue(std::size_t threads)
{
    return new GuardedThreadPool(*this, threads);
}

void ConnectionGuard::opened(ConnectionGuard &guard, Connection *&slot, int socket)
{
    auto *connection = new Connection;
    connection->guard = &guard;
    connection->socket = socket;
    connection->address = peerAddress(socket);
    connection->capped =
        guard.m_limits.connectionsPerAddress > 0 && !guard.m_limits.uncappedAddresses.count(connection->address);
    connection->since = Clock::now();
    std::lock_guard lock(guard.m_mutex);
    guard.m_connections.push_back(connection);
    // An uncapped connection is not counted, as && skips the increment. With a cap of 32 the 33rd
    // is counted and cut at once, and it goes on counting until released() runs.
    if (connection->capped && ++guard.m_perAddress[connection->address] > guard.m_limits.connectionsPerAddress)
        guard.cut(*connection);
    slot = connection;
}

void ConnectionGuard::released(Connection *connection)
{
    ConnectionGuard &guard = *connection->guard;
    {
        std::lock_guard lock(guard.m_mutex);
        guard.m_connections.remove(connection);
        if (connection->capped) {
            const auto it = guard.m_perAddress.find(connection->address);
            // Erasing at zero keeps the map from growing with every address ever seen.
            if (it != guard.m_perAddress.end() && --it->second == 0)
                guard.m_perAddress.erase(it);
        }
    }
    delete connection;
}

ConnectionGuard::Connection *ConnectionGuard::connectionOf(const httplib::Request &request) const
{
    return request.ssl ? static_cast<Connection *>(SSL_get_ex_data(request.ssl, connectionIndex())) : nullptr;
}

void ConnectionGuard::handling(const httplib::Request &request)
{
    if (Connection *connection = connectionOf(request)) {
        std::lock_guard lock(m_mutex);
        // The field since keeps its old value, which does no harm because watch() ignores it in
        // this state.
        connection->state = Connection::State::handling;
    }
}

void ConnectionGuard::answered(const httplib::Request &request)
{
    if (Connection *connection = connectionOf(request)) {
        std::lock_guard lock(m_mutex);
        connection->state = Connection::State::idle;
        connection->since = Clock::now();
    }
}

void ConnectionGuard::cutWaiting()
{
    std::lock_guard lock(m_mutex);
    for (Connection *connection : m_connections)
        if (connection->state != Connection::State::handling && !connection->cut)
            cut(*connection);
}

// The socket stays open (its thread closes it); shutting it down ends the thread's wait.
void ConnectionGuard::cut(Connection &connection)
{
    // Callers hold m_mutex. released() needs it too before it deletes a record, so the connection
    // stays valid throughout the call.
    connection.cut = true;
    ::shutdown(connection.socket, SHUT_RDWR);
}

// Each pass enforces the fixed deadlines first and then cuts just enough further connections to
// free a thread for each waiting one. The wait gives up m_mutex only while it sleeps, so no record
// vanishes in the middle of a pass.
void ConnectionGuard::watch()
{
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        m_wake.wait_for(lock, kWatchInterval);
        const auto now = Clock::now();
        // A cut connection holds its thread until that thread notices. Without this count, every
        // 50 ms pass would cut further connections for the same waiting client.
        std::size_t cutsUnderway = 0;
        std::vector<Connection *> idle;
        std::vector<Connection *> slow;
        for (Connection *connection : m_connections) {
            if (connection->cut) {
                ++cutsUnderway;
                continue;
            }
            const auto age = now - connection->since;
            if (connection->state == Connection::State::reading) {
                if (age > m_limits.requestDeadline) {
                    cut(*connection);
                    ++cutsUnderway;
                } else if (age > kPressureGrace) {
                    slow.push_back(connection);
                }
            } else if (connection->state == Connection::State::idle) {
                // The server ends an idle connection itself; this catches a request that began
                // within the idle time and has been arriving ever since.
                if (age > m_limits.keepAliveIdle + m_limits.requestDeadline) {
                    // With the default limits this happens after 2 + 5 = 7 seconds.
                    cut(*connection);
                    ++cutsUnderway;
                } else if (age > kPressureGrace && !connection->proxied) {
                    idle.push_back(connection);
                }
            }
        }
        const std::size_t waiting = m_waiting.load();
        if (waiting <= cutsUnderway)
            continue;
        // With 5 waiting and 2 cuts under way, 3 more are needed: given 1 idle and 4 slow
        // candidates, the idle one and the 2 oldest slow ones are cut.
        std::size_t more = waiting - cutsUnderway;
        const auto oldestFirst = [](const Connection *a, const Connection *b) { return a->since < b->since; };
        std::sort(idle.begin(), idle.end(), oldestFirst);
        std::sort(slow.begin(), slow.end(), oldestFirst);
        for (auto *group : {&idle, &slow})
            for (Connection *connection : *group) {
                // The break leaves one group only; the next group meets the same test at once.
                if (more == 0)
                    break;
                cut(*connection);
                --more;
            }
    }
}

} // namespace korvik::backend
