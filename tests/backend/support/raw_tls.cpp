#include "raw_tls.h"

#include "backend_harness.h"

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

bool RawTlsConnection::open(int port, const std::string &source, std::chrono::milliseconds timeout)
{
    close();
    m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
    if (m_socket < 0)
        return false;
    timeval limit{};
    limit.tv_sec = timeout.count() / 1000;
    limit.tv_usec = (timeout.count() % 1000) * 1000;
    setsockopt(m_socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(m_socket, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, source.c_str(), &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(std::uint16_t(port));
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    if (::bind(m_socket, reinterpret_cast<sockaddr *>(&from), sizeof from) != 0 ||
        ::connect(m_socket, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0)
        return false;
    m_ssl = SSL_new(m_context);
    SSL_set_fd(m_ssl, m_socket);
    return SSL_connect(m_ssl) == 1;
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
    const int read = SSL_read(m_ssl, buffer, sizeof buffer);
    return read > 0 ? std::string(buffer, std::size_t(read)) : std::string();
}

bool RawTlsConnection::closedByServer()
{
    if (!m_ssl)
        return true;
    char byte = 0;
    const int read = SSL_read(m_ssl, &byte, 1);
    if (read > 0)
        return false;
    // A timeout is a wait to retry; anything else (close_notify, end of stream, reset) a close.
    const int error = SSL_get_error(m_ssl, read);
    return error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE;
}

void RawTlsConnection::shutdown()
{
    if (m_socket >= 0)
        ::shutdown(m_socket, SHUT_RDWR);
}

void RawTlsConnection::close()
{
    if (m_ssl)
        SSL_free(m_ssl);
    m_ssl = nullptr;
    if (m_socket >= 0)
        ::close(m_socket);
    m_socket = -1;
}

std::string healthRequest(int port)
{
    return "GET /auth/v1/health HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
           "\r\napikey: " + kPublishableKey + "\r\n\r\n";
}

} // namespace korvik::backendtest
