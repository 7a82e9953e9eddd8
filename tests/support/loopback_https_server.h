#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>
#include <memory>

class QSslServer;
class QTcpSocket;

class QSslConfiguration;

namespace korvik::testsupport {

// A server-side TLS configuration for 127.0.0.1: a fresh key and self-signed certificate that
// openssl makes now (valid two days), with no peer verification. Clients trust
// localCertificate().
QSslConfiguration makeLoopbackServerTls();

// An HTTPS server on 127.0.0.1 (Qt's QSslServer) with a certificate that openssl makes when
// the server starts, for clients that are given certificates() to trust. It runs on the test's
// own event loop: the test waits for the client's task, and the server answers meanwhile.
class LoopbackHttpsServer : public QObject
{
public:
    // What the server does with one request.
    struct Answer
    {
        int status = 200;
        QByteArray body;
        QByteArray contentType = QByteArrayLiteral("text/html; charset=utf-8");
        // Never answers (the connection stays open until the server goes).
        bool stall = false;
        // Sends the headers (with the whole body's length) and this many bytes of the body,
        // then stops: closes the connection when closeAfterCut, else leaves it open.
        qsizetype cutAfter = -1;
        bool closeAfterCut = true;
    };
    // Called with the request target (path and query, as sent).
    using Handler = std::function<Answer(const QByteArray &target)>;

    explicit LoopbackHttpsServer(Handler handler);
    ~LoopbackHttpsServer() override;

    // "https://127.0.0.1:<port>".
    QUrl baseUrl() const;
    QList<QSslCertificate> certificates() const;
    // Every request target received so far, in order.
    const QList<QByteArray> &requests() const noexcept { return m_requests; }

private:
    void serve(QTcpSocket *socket);

    Handler m_handler;
    std::unique_ptr<QSslServer> m_server;
    QList<QSslCertificate> m_certificates;
    QList<QByteArray> m_requests;
};

} // namespace korvik::testsupport
