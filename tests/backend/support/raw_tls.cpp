/*
 * Drives a TLS server on loopback at socket level, so that a test decides when each byte leaves
 * and how a connection ends. A connection goes through open(), sends and reads, then close();
 * open() closes first, so one object can serve many connections in turn. The hostile clients run
 * one such connection per thread and reopen it until a shared stop flag is raised, while
 * newClientsServed() shows whether ordinary HTTPS clients still get through.
 */
#include "raw_tls.h"

#include "backend_harness.h"

#include <QtGlobal>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace korvik::backendtest {

RawTlsConnection::RawTlsConnection() : m_context(SSL_CTX_new(TLS_client_method())) {}

RawTlsConnection::~RawTlsConnection()
{
    close();
    SSL_CTX_free(m_context);
}

// After a failure the socket, and after a failed handshake the SSL object too, stay until the next
// open(), close() or the destructor.
bool RawTlsConnection::open(int port, const std::string &source, std::chrono::milliseconds timeout)
{
    close();
    m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
    if (m_socket < 0)
        return false;
    // Set before connecting, so that the handshake's reads and writes are limited too.
    setTimeout(timeout);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, source.c_str(), &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(std::uint16_t(port));
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    // The source port stays 0, so the system picks a free one; only the address is fixed.
    if (::bind(m_socket, reinterpret_cast<sockaddr *>(&from), sizeof from) != 0 ||
        ::connect(m_socket, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0)
        return false;
    m_ssl = SSL_new(m_context);
    SSL_set_fd(m_ssl, m_socket);
    return SSL_connect(m_ssl) == 1;
}

void RawTlsConnection::setTimeout(std::chrono::milliseconds timeout)
{
    timeval limit{};
    // For example, 2500 ms becomes 2 s and 500000 µs. Zero would mean no limit at all.
    limit.tv_sec = timeout.count() / 1000;
    limit.tv_usec = (timeout.count() % 1000) * 1000;
    setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(m_socket, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

bool RawTlsConnection::send(const std::string &bytes)
{
    return m_ssl && SSL_write(m_ssl, bytes.data(), int(bytes.size())) == int(bytes.size());
}

std::string RawTlsConnection::receive()
{
    if (!m_ssl)
        return {};
    char buffer[16384];
    // One call returns at most one TLS record, whose plaintext never exceeds these 16384 bytes;
    // longer answers need further calls.
    const int read = SSL_read(m_ssl, buffer, sizeof buffer);
    return read > 0 ? std::string(buffer, std::size_t(read)) : std::string();
}

bool RawTlsConnection::closedByServer()
{
    if (!m_ssl)
        return true;
    char byte = 0;
    // A byte that was waiting is consumed here, so a later receive() would miss it.
    const int read = SSL_read(m_ssl, &byte, 1);
    if (read > 0)
        return false;
    // A timeout is a wait to retry; anything else (close_notify, end of stream, reset) a close.
    const int error = SSL_get_error(m_ssl, read);
    return error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE;
}

void RawTlsConnection::shutdown()
{
    // Leaves the descriptor and the SSL object in place, because another thread may be reading
    // through them; that thread calls close() itself.
    if (m_socket >= 0)
        ::shutdown(m_socket, SHUT_RDWR);
}

void RawTlsConnection::close()
{
    if (m_ssl)
        SSL_free(m_ssl);
    m_ssl = nullptr;
    // SSL_set_fd() does not hand over the descriptor, so SSL_free() leaves it open.
    if (m_socket >= 0)
        ::close(m_socket);
    m_socket = -1;
}

std::string healthRequest(int port)
{
    return "GET /auth/v1/health HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
           "\r\napikey: " + kPublishableKey + "\r\n\r\n";
}

std::string answerOf(RawTlsConnection &connection)
{
    std::string answer;
    for (std::string part = connection.receive(); !part.empty(); part = connection.receive()) {
        answer += part;
        // The connection is kept alive, so no end of stream marks the end of the answer; without
        // this test the loop would wait out the read timeout.
        if (answer.back() == '}')
            break;
    }
    return answer;
}

std::string newClientsServed(const std::function<HttpsClient()> &connect, const std::string &email,
                             const std::string &password, int rounds)
{
    using namespace std::chrono_literals;
    for (int round = 0; round < rounds; ++round) {
        // A new client each round must win a connection of its own from the server.
        HttpsClient client = connect();
        client.setTimeout(2s);
        const auto start = std::chrono::steady_clock::now();
        const auto elapsed = [&start] {
            return std::to_string(
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                    .count());
        };
        const Reply session =
            client.post("/auth/v1/token?grant_type=password", {{"email", email}, {"password", password}});
        // Status 0 means no answer came, so a refused connection reads "sign-in 0 after ... ms".
        if (session.status != 200)
            return "round " + std::to_string(round) + ": sign-in " + std::to_string(session.status) + " after " +
                   elapsed() + " ms";
        const Reply renewed =
            client.post("/auth/v1/token?grant_type=refresh_token", {{"refresh_token", session.json["refresh_token"]}});
        if (renewed.status != 200)
            return "round " + std::to_string(round) + ": renewal " + std::to_string(renewed.status) + " after " +
                   elapsed() + " ms";
        qInfo("round %d: signed in and renewed in %s ms", round, elapsed().c_str());
        std::this_thread::sleep_for(500ms);
    }
    return {};
}

HostileClients::HostileClients(int port, int trickling, int idle) : m_port(port)
{
    // All connections exist before the first thread starts, since the threads index this vector
    // while it must not grow.
    for (int i = 0; i < trickling + idle; ++i)
        m_connections.push_back(std::make_unique<RawTlsConnection>());
    for (int i = 0; i < trickling + idle; ++i) {
        const std::string source = "127.0.0." + std::to_string(2 + i % 10);
        m_threads.emplace_back([this, i, source, trickle = i < trickling] { hold(std::size_t(i), source, trickle); });
    }
}

HostileClients::~HostileClients()
{
    // Raised before the shutdowns, so that a thread woken by one sees it and does not reconnect.
    m_stop = true;
    for (auto &connection : m_connections)
        connection->shutdown();
    for (std::thread &thread : m_threads)
        thread.join();
}

void HostileClients::hold(std::size_t index, const std::string &source, bool trickle)
{
    using namespace std::chrono_literals;
    RawTlsConnection &connection = *m_connections[index];
    const std::string line = "POST /auth/v1/token?grant_type=password HTTP/1.1\r\n";
    while (!m_stop) {
        if (!connection.open(m_port, source, 2500ms)) {
            std::this_thread::sleep_for(50ms);
            continue;
        }
        ++m_connected;
        if (trickle) {
            // Twenty ticks of 100 ms make the two seconds between bytes, yet a stop is noticed
            // within one tick. The 50-byte line takes 100 seconds and then starts over.
            for (std::size_t at = 0; !m_stop && connection.send(line.substr(at % line.size(), 1)); ++at)
                for (int tick = 0; tick < 20 && !m_stop; ++tick)
                    std::this_thread::sleep_for(100ms);
        } else if (connection.send(healthRequest(m_port)) && !connection.receive().empty()) {
            // Each check waits up to the 2.5 seconds given to open(), so the empty loop does not
            // spin.
            while (!m_stop && !connection.closedByServer()) {
            }
        }
        --m_connected;
        connection.close();
    }
}

} // namespace korvik::backendtest
