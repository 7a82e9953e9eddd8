#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QTcpServer;
class QSslSocket;

namespace korvik::testsupport {

// A loopback stand-in of the SEF public API for one environment and one API key: HTTP/1.1 over
// TLS on 127.0.0.1 with a certificate openssl makes at start. It runs on the test's event loop.
//
// It models what SEF holds for the key (sales documents with their SEF id, status, XML and a
// PDF that is "still preparing" a given number of times; purchase documents; the changes of a
// day) and answers the read paths from that model. A test may instead script one-shot answers
// per path, hold TLS handshakes or answers until it releases them, and read the log of every
// request. With echoKey, every body it makes up carries the key it received, so a test can
// look for the key where it must never land.
class SefStandIn : public QObject
{
public:
    struct SalesDocument
    {
        qint64 sefInvoiceId = 0;
        QString status = QStringLiteral("Sent");
        QByteArray xml;
        QByteArray pdf = QByteArrayLiteral("%PDF-1.7\n% stand-in\n%%EOF\n");
        // 202 answers before the PDF comes.
        int pdfPreparing = 0;
    };
    struct PurchaseDocument
    {
        QString status = QStringLiteral("Approved");
        QByteArray xml;
    };

    // A one-shot answer for one path, taken by the next request to it.
    struct Answer
    {
        int status = 200;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray contentType = QByteArrayLiteral("application/json");
        // The body in chunks of this size (Transfer-Encoding: chunked) when above 0.
        qsizetype chunkSize = 0;
        // Declares this length in place of the body's own.
        std::optional<qint64> declaredLength;
        // Sends the headers and this many bytes of the body, then closes the connection.
        qsizetype cutAfter = -1;
        // Never answers.
        bool stall = false;
        // Waits for releaseAnswers().
        bool hold = false;
    };

    struct LoggedRequest
    {
        QByteArray method;
        QByteArray path;
        // Decoded query items, in order.
        QList<QPair<QString, QString>> query;
        // Lower-case header names, in order.
        QList<QByteArray> headerNames;
        QByteArray accept;
        bool apiKeyMatched = false;
        QByteArray body;
    };

    explicit SefStandIn(QByteArray apiKey);
    ~SefStandIn() override;

    // "https://127.0.0.1:<port>".
    QUrl baseUrl() const;
    QSslCertificate certificate() const;
    // A client TLS configuration that trusts only the stand-in.
    QSslConfiguration clientTls() const;

    QMap<qint64, SalesDocument> sales;
    QMap<qint64, PurchaseDocument> purchases;
    // "yyyy-MM-dd" to the sales ids SEF reports changed on that day.
    QHash<QString, QList<qint64>> changes;
    // Submissions (POST .../ubl) by request id: the sales id each made. A new request id adds a
    // "Sent" sales document with the next ids; a repeated one is a 400 rejection.
    QHash<QString, qint64> submissions;
    // A storno (POST .../storno, {"invoiceId", "stornoComment"}) turns the document to "Storno".
    QHash<qint64, QString> stornoComments;
    bool echoKey = false;

    void script(const QByteArray &path, Answer answer);
    // Held connections finish their handshake (or get their answer) once released.
    void holdHandshakes(bool hold);
    void releaseHandshakes();
    void releaseAnswers();
    // Closes the port: later connections are refused.
    void stop();

    const QList<LoggedRequest> &log() const noexcept { return m_log; }
    // Requests to that path so far.
    qsizetype count(const QByteArray &path) const;

private:
    void accept();
    void serve(QSslSocket *socket);
    void handle(QSslSocket *socket, LoggedRequest request, const QByteArray &key);
    Answer modelAnswer(const LoggedRequest &request, const QByteArray &key);
    void write(QSslSocket *socket, const Answer &answer);

    Answer submission(const LoggedRequest &request, const QString &echo);
    Answer storno(const LoggedRequest &request, const QString &echo);

    QByteArray m_apiKey;
    QSslConfiguration m_tls;
    std::unique_ptr<QTcpServer> m_server;
    quint16 m_port = 0;
    QHash<QByteArray, QList<Answer>> m_scripted;
    bool m_holdHandshakes = false;
    QList<QPointer<QSslSocket>> m_heldHandshakes;
    QList<std::function<void()>> m_heldAnswers;
    QList<LoggedRequest> m_log;
};

} // namespace korvik::testsupport
