#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

struct ssl_ctx_st;

namespace httplib {
class TaskQueue;
struct Request;
} // namespace httplib

namespace korvik::backend {

struct ConnectionLimits
{
    // The TLS handshake, the headers and the body of one request, all together.
    std::chrono::milliseconds requestDeadline{5000};
    // How long a kept-alive connection may wait for its next request.
    std::chrono::seconds keepAliveIdle{2};
    std::size_t requestsPerConnection = 100;
    std::size_t connectionsPerAddress = 32; // 0: no cap
    // Addresses whose connections are not capped: the reverse proxies in front, whose
    // connections carry many clients.
    std::set<std::string> uncappedAddresses;
};

// Keeps slow and idle clients from holding the request threads, of which each serves one
// connection at a time: a connection whose request (handshake, headers, body) is not in by
// the deadline is cut, and so is one idle past its keep-alive time while reading its next
// request; a client address gets at most so many connections at once. While connections
// wait for a thread, the idle ones are cut first, then those whose request has been arriving
// for longest, so that a new client is served within moments even when slow or idle clients
// hold every thread. A connection whose request is being handled is never cut.
//
// It sees connections through OpenSSL's callbacks (the TLS server gives no other hook): the
// handshake's first step opens its record, freeing the TLS object closes it, which happens
// before the socket is closed, so a cut never reaches a socket reused for another client.
class ConnectionGuard
{
public:
    explicit ConnectionGuard(ConnectionLimits limits);
    ~ConnectionGuard();
    ConnectionGuard(const ConnectionGuard &) = delete;
    ConnectionGuard &operator=(const ConnectionGuard &) = delete;

    void install(ssl_ctx_st *context);
    // The request threads (the server owns the queue).
    httplib::TaskQueue *newTaskQueue(std::size_t threads);

    // The request is in and its handler runs: no deadline while it does.
    void handling(const httplib::Request &request);
    // Its answer went out: the connection waits for the next request.
    void answered(const httplib::Request &request);
    // Cuts every connection not being handled (the server stops).
    void cutWaiting();

    const ConnectionLimits &limits() const { return m_limits; }

    struct Connection;
    static void opened(ConnectionGuard &guard, Connection *&slot, int socket);
    static void released(Connection *connection);

private:
    using Clock = std::chrono::steady_clock;

    void watch();
    void cut(Connection &connection);
    Connection *connectionOf(const httplib::Request &request) const;

    ConnectionLimits m_limits;
    std::mutex m_mutex;
    std::list<Connection *> m_connections;
    std::map<std::string, std::size_t> m_perAddress;
    std::atomic<std::size_t> m_waiting{0}; // connections accepted, waiting for a thread
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::thread m_watchdog;

    friend class GuardedThreadPool;
};

} // namespace korvik::backend
