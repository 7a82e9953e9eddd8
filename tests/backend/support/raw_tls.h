#pragma once

// A bare TLS connection to a test server, byte by byte, from a chosen loopback address: the
// slow, idle and surplus clients the server must withstand. The certificate is not checked.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

struct ssl_st;
struct ssl_ctx_st;

namespace korvik::backendtest {

class HttpsClient;

class RawTlsConnection
{
public:
    RawTlsConnection();
    ~RawTlsConnection();
    RawTlsConnection(const RawTlsConnection &) = delete;
    RawTlsConnection &operator=(const RawTlsConnection &) = delete;

    // Connects from `source` (an address of 127.0.0.0/8) and completes the handshake; false
    // when the server refused or dropped it. Reads and writes wait at most `timeout` each.
    bool open(int port, const std::string &source, std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));
    void setTimeout(std::chrono::milliseconds timeout);
    bool send(const std::string &bytes);
    // What arrived within the timeout; empty when nothing did or the server closed.
    std::string receive();
    // The server has closed the connection (within the timeout).
    bool closedByServer();
    // Ends the connection from another thread too (it unblocks a waiting receive).
    void shutdown();
    void close();

private:
    ssl_ctx_st *m_context = nullptr;
    ssl_st *m_ssl = nullptr;
    int m_socket = -1;
};

// A complete request of the health endpoint, kept alive.
std::string healthRequest(int port);
// One answer of the health endpoint: its head and body may come in records of their own.
std::string answerOf(RawTlsConnection &connection);

// A new client (made by `connect`) signs in as `email` and renews, `rounds` times, each step
// within the client's 2-second timeout: empty, or what failed.
std::string newClientsServed(const std::function<HttpsClient()> &connect, const std::string &email,
                             const std::string &password, int rounds);

// Clients that hold connections until destroyed: tricklers send a request's first line a
// byte every two seconds, idle ones send one request and then wait; when the server cuts them
// they come back at once, from ten addresses (127.0.0.2 to 127.0.0.11).
class HostileClients
{
public:
    HostileClients(int port, int trickling, int idle);
    ~HostileClients();
    HostileClients(const HostileClients &) = delete;
    HostileClients &operator=(const HostileClients &) = delete;

    int connected() const { return m_connected; }

private:
    void hold(std::size_t index, const std::string &source, bool trickle);

    int m_port;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connected{0};
    std::vector<std::unique_ptr<RawTlsConnection>> m_connections;
    std::vector<std::thread> m_threads;
};

} // namespace korvik::backendtest
