#include "loopback_https_server.h"

#include <QFile>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>

#include <stdexcept>

namespace korvik::testsupport {

namespace {

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("loopback server: cannot read " + path.toStdString());
    return file.readAll();
}

// A fresh key and self-signed certificate for 127.0.0.1, valid for two days.
void makeCertificate(const QString &certificate, const QString &key)
{
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    // -nodes leaves the key file unencrypted, so QSslKey can load it without a passphrase.
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                   QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-keyout"), key, QStringLiteral("-out"), certificate, QStringLiteral("-days"),
                   QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")});
    // waitForFinished is also false when openssl could not be started, so a missing program ends
    // here too. The merged channels put openssl's error output into the exception text.
    if (!openssl.waitForFinished(60000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0)
        throw std::runtime_error("loopback server: openssl failed: " + openssl.readAll().toStdString());
}

} // namespace

QSslConfiguration makeLoopbackServerTls()
{
    // The folder is deleted on return; by then the key and certificate are held in memory by the
    // configuration.
    QTemporaryDir folder;
    const QString certificatePath = folder.filePath(QStringLiteral("certificate.pem"));
    const QString keyPath = folder.filePath(QStringLiteral("key.pem"));
    makeCertificate(certificatePath, keyPath);
    const QList<QSslCertificate> certificates = QSslCertificate::fromData(readFile(certificatePath), QSsl::Pem);
    const QSslKey key(readFile(keyPath), QSsl::Ec, QSsl::Pem);
    if (certificates.isEmpty() || key.isNull())
        throw std::runtime_error("loopback server: unreadable certificate or key");

    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(certificates.first());
    configuration.setPrivateKey(key);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    return configuration;
}

LoopbackHttpsServer::LoopbackHttpsServer(Handler handler)
    : m_handler(std::move(handler)), m_server(std::make_unique<QSslServer>())
{
    const QSslConfiguration configuration = makeLoopbackServerTls();
    m_certificates = {configuration.localCertificate()};
    m_server->setSslConfiguration(configuration);
    QObject::connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket *socket = m_server->nextPendingConnection())
            serve(socket);
    });
    // Port 0 lets the system pick a free port, so servers running side by side don't collide.
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("loopback server: cannot listen");
}

// Defaulted here because the header only forward-declares QSslServer, and unique_ptr needs the
// complete type to delete it.
LoopbackHttpsServer::~LoopbackHttpsServer() = default;

QUrl LoopbackHttpsServer::baseUrl() const
{
    return QUrl(QStringLiteral("https://127.0.0.1:%1").arg(m_server->serverPort()));
}

QList<QSslCertificate> LoopbackHttpsServer::certificates() const
{
    return m_certificates;
}

void LoopbackHttpsServer::serve(QTcpSocket *socket)
{
    // Takes the socket over from the server, its parent until now, so a stalled connection lives
    // as long as this object.
    socket->setParent(this);
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QIODevice::readyRead, socket, [this, socket, buffer] {
        buffer->append(socket->readAll());
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        if (end < 0)
            return;
        // "GET /a?b=1 HTTP/1.1" splits into three parts, and part 1 is the target "/a?b=1".
        const QList<QByteArray> requestLine = buffer->left(buffer->indexOf("\r\n")).split(' ');
        const QByteArray target = requestLine.size() >= 2 ? requestLine.at(1) : QByteArray();
        buffer->clear();
        // Logged before the handler runs, so stalled and cut requests are listed too.
        m_requests.append(target);
        const Answer answer = m_handler(target);
        if (answer.stall)
            return;
        QByteArray head =
            "HTTP/1.1 " + QByteArray::number(answer.status) + " Answer\r\nContent-Type: " + answer.contentType +
            "\r\nContent-Length: " + QByteArray::number(answer.body.size()) + "\r\nConnection: close\r\n\r\n";
        // With a 100-byte body and cutAfter 10, the client is promised 100 bytes and gets 10. 0
        // sends the headers alone; -1 skips this branch.
        if (answer.cutAfter >= 0) {
            socket->write(head + answer.body.left(answer.cutAfter));
            if (answer.closeAfterCut)
                socket->disconnectFromHost();
            return;
        }
        socket->write(head + answer.body);
        socket->disconnectFromHost();
    });
}

} // namespace korvik::testsupport
