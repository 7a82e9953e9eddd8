#pragma once

// A bare TLS connection to a test server, byte by byte, from a chosen loopback address: the
// slow, idle and surplus clients the server must withstand. The certificate is not checked.

#include <chrono>
#include <string>

struct ssl_st;
struct ssl_ctx_st;

namespace korvik::backendtest {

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

} // namespace korvik::backendtest
