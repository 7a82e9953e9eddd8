#include "sef_standin/sef_standin.h"

#include "loopback_https_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslSocket>
#include <QTcpServer>
#include <QUrlQuery>

#include <stdexcept>

namespace korvik::testsupport {

namespace {

// Hands over the raw descriptor instead of queueing a ready socket, which lets the owner decide
// when the TLS handshake starts. onConnection must be set before listen(), since calling an empty
// std::function throws.
class Listener final : public QTcpServer
{
public:
    std::function<void(qintptr)> onConnection;

protected:
    void incomingConnection(qintptr descriptor) override { onConnection(descriptor); }
};

QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Gives the first item of that name, or an empty string when there is none; numeric callers then
// read 0.
QString queryValue(const SefStandIn::LoggedRequest &request, const QString &name)
{
    for (const auto &[key, value] : request.query) {
        if (key == name)
            return value;
    }
    return {};
}

} // namespace

SefStandIn::SefStandIn(QByteArray apiKey)
    : m_apiKey(std::move(apiKey)), m_tls(makeLoopbackServerTls()), m_server(std::make_unique<Listener>())
{
    static_cast<Listener *>(m_server.get())->onConnection = [this](qintptr descriptor) {
        auto *socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        // The certificate and key must be in place before startServerEncryption().
        socket->setSslConfiguration(m_tls);
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // Connected before the handshake starts, so the reader is in place when the first
        // decrypted bytes arrive.
        serve(socket);
        if (m_holdHandshakes)
            m_heldHandshakes.append(socket);
        else
            socket->startServerEncryption();
    };
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("SEF stand-in: cannot listen");
    // Kept because serverPort() is 0 once the listener is closed, while baseUrl() must still name
    // the old port after stop().
    m_port = m_server->serverPort();
}

SefStandIn::~SefStandIn() = default;

QUrl SefStandIn::baseUrl() const
{
    return QUrl(QStringLiteral("https://127.0.0.1:%1").arg(m_port));
}

QSslCertificate SefStandIn::certificate() const
{
    return m_tls.localCertificate();
}

QSslConfiguration SefStandIn::clientTls() const
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // Replaces the system's authorities instead of adding to them. The certificate is self-signed,
    // so it serves as its own authority.
    tls.setCaCertificates({certificate()});
    return tls;
}

// Answers queue up per path and are used in the order scripted; once they run out, the model
// answers again. The path is matched without its query.
void SefStandIn::script(const QByteArray &path, Answer answer)
{
    m_scripted[path].append(std::move(answer));
}

// Passing false affects new connections only: those already held still need releaseHandshakes().
// Releasing, in turn, leaves this switch as it is.
void SefStandIn::holdHandshakes(bool hold)
{
    m_holdHandshakes = hold;
}

void SefStandIn::releaseHandshakes()
{
    // The list is emptied before the loop, so a connection held from now on waits for the next
    // release. An entry is null when its socket has been deleted meanwhile.
    const QList<QPointer<QSslSocket>> held = std::exchange(m_heldHandshakes, {});
    for (const QPointer<QSslSocket> &socket : held) {
        if (socket)
            socket->startServerEncryption();
    }
}

void SefStandIn::releaseAnswers()
{
    const QList<std::function<void()>> held = std::exchange(m_heldAnswers, {});
    for (const auto &answer : held)
        answer();
}

void SefStandIn::stop()
{
    // Closes only the listener. Accepted sockets are children of this object and go on being
    // served.
    m_server->close();
}

qsizetype SefStandIn::count(const QByteArray &path) const
{
    qsizetype found = 0;
    for (const LoggedRequest &request : m_log)
        found += request.path == path ? 1 : 0;
    return found;
}

void SefStandIn::serve(QSslSocket *socket)
{
    auto buffer = std::make_shared<QByteArray>();
    // Runs for each arriving piece and parses again from the start until the whole request is
    // there. The early returns therefore leave the buffer untouched.
    QObject::connect(socket, &QIODevice::readyRead, socket, [this, socket, buffer] {
        buffer->append(socket->readAll());
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        if (end < 0)
            return;
        // Splitting at the line feed leaves a carriage return on each line, which the trimming
        // below removes.
        const QList<QByteArray> lines = buffer->left(end).split('\n');
        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        LoggedRequest request;
        QByteArray key;
        qint64 length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines.at(i).indexOf(':');
            if (colon < 0)
                continue;
            const QByteArray name = lines.at(i).left(colon).trimmed().toLower();
            const QByteArray value = lines.at(i).mid(colon + 1).trimmed();
            request.headerNames.append(name);
            if (name == "apikey")
                key = value;
            else if (name == "accept")
                request.accept = value;
            else if (name == "content-length")
                length = value.toLongLong();
        }
        // The 4 is the blank line's "\r\n\r\n". With end 100 and length 20 the buffer must hold
        // 124 bytes; at 120 only 16 body bytes are there and the wait goes on. Without a
        // Content-Length nothing is waited for.
        if (buffer->size() - end - 4 < length)
            return;
        request.body = buffer->mid(end + 4, length);
        buffer->clear();
        request.method = requestLine.value(0);
        const QByteArray target = requestLine.value(1);
        const qsizetype question = target.indexOf('?');
        request.path = question < 0 ? target : target.left(question);
        if (question >= 0) {
            const QUrlQuery query(QString::fromUtf8(target.mid(question + 1)));
            for (const auto &[name, value] : query.queryItems(QUrl::FullyDecoded))
                request.query.append({name, value});
        }
        // The log records only whether the key matched. The key itself travels beside the request,
        // for echoKey. A missing key never matches, even if the expected one is empty.
        request.apiKeyMatched = !key.isEmpty() && key == m_apiKey;
        handle(socket, std::move(request), key);
    });
}

void SefStandIn::handle(QSslSocket *socket, LoggedRequest request, const QByteArray &key)
{
    // Logged before an answer is chosen, so stalled, held and rejected requests count too.
    m_log.append(request);
    Answer answer;
    // A reference, so that takeFirst() uses up the stored answer. Scripted answers skip the key
    // check and carry no echo.
    QList<Answer> &scripted = m_scripted[request.path];
    if (!scripted.isEmpty())
        answer = scripted.takeFirst();
    else
        answer = modelAnswer(request, key);
    if (answer.stall)
        return;
    // The client may give up while its answer is held. The guarded pointer is then null, and
    // releasing the answer does nothing.
    if (answer.hold) {
        QPointer<QSslSocket> guarded(socket);
        m_heldAnswers.append([this, guarded, answer] {
            if (guarded)
                write(guarded, answer);
        });
        return;
    }
    write(socket, answer);
}

SefStandIn::Answer SefStandIn::modelAnswer(const LoggedRequest &request, const QByteArray &key)
{
    const QString echo = QString::fromUtf8(key);
    const auto made = [this, &echo](int status, QJsonObject object) {
        if (echoKey)
            object.insert(QStringLiteral("Echo"), echo);
        Answer answer;
        answer.status = status;
        answer.body = json(object);
        return answer;
    };
    // Checked before the path, so a wrong key gets 401 even for an unknown path or document.
    if (!request.apiKeyMatched)
        return made(401, {{QStringLiteral("Message"), QStringLiteral("Unauthorized")}});
    // A missing or non-numeric invoiceId becomes 0, which ends in 404 unless the test has stored a
    // document under 0.
    const qint64 id = queryValue(request, QStringLiteral("invoiceId")).toLongLong();
    const QString status = queryValue(request, QStringLiteral("status"));
    const QByteArray &path = request.path;
    const auto notFound = [&made] { return made(404, {{QStringLiteral("Message"), QStringLiteral("Not found")}}); };
    const auto document = [this, &echo](const QByteArray &xml) {
        Answer answer;
        answer.contentType = QByteArrayLiteral("application/xml");
        // The echo goes in as a trailing XML comment, which leaves the document's elements as they
        // were.
        answer.body = echoKey ? xml + "<!-- " + echo.toUtf8() + " -->" : xml;
        return answer;
    };

    if (path == "/api/publicApi/sales-invoice" && request.method == "GET") {
        if (!sales.contains(id))
            return notFound();
        const SalesDocument &sale = sales.value(id);
        return made(200, {{QStringLiteral("InvoiceId"), sale.sefInvoiceId}, {QStringLiteral("Status"), sale.status}});
    }
    if (path == "/api/publicApi/sales-invoice/xml" && request.method == "GET") {
        if (!sales.contains(id))
            return notFound();
        return document(sales.value(id).xml);
    }
    if (path == "/api/publicApi/sales-invoice/pdf" && request.method == "GET") {
        if (!sales.contains(id))
            return notFound();
        // A reference into the model, unlike the copies the other reads take, because the
        // countdown must persist between requests. With pdfPreparing 2, two requests get 202 and
        // the third gets the PDF.
        SalesDocument &sale = sales[id];
        if (sale.pdfPreparing > 0) {
            --sale.pdfPreparing;
            return made(202, {{QStringLiteral("Message"), QStringLiteral("Preparing")}});
        }
        Answer answer;
        answer.contentType = QByteArrayLiteral("application/pdf");
        answer.body = echoKey ? sale.pdf + echo.toUtf8() : sale.pdf;
        return answer;
    }
    if (path == "/api/publicApi/sales-invoice/ids" && request.method == "POST") {
        QJsonArray ids;
        // QMap iterates by key, so the ids come out in ascending order.
        for (auto it = sales.cbegin(); it != sales.cend(); ++it) {
            if (it->status == status)
                ids.append(it.key());
        }
        return made(200, {{QStringLiteral("SalesInvoiceIds"), ids}});
    }
    if (path == "/api/publicApi/purchase-invoice/ids" && request.method == "POST") {
        QJsonArray ids;
        for (auto it = purchases.cbegin(); it != purchases.cend(); ++it) {
            if (it->status == status)
                ids.append(it.key());
        }
        return made(200, {{QStringLiteral("PurchaseInvoiceIds"), ids}});
    }
    if (path == "/api/publicApi/purchase-invoice/xml" && request.method == "GET") {
        if (!purchases.contains(id))
            return notFound();
        return document(purchases.value(id).xml);
    }
    if (path == "/api/publicApi/sales-invoice/ubl" && request.method == "POST")
        return submission(request, echo);
    if (path == "/api/publicApi/sales-invoice/storno" && request.method == "POST")
        return storno(request, echo);
    if (path == "/api/publicApi/sales-invoice/changes" && request.method == "POST") {
        QJsonArray items;
        // Only the day counts: "2024-05-01T08:30:00" is looked up as "2024-05-01". A day without
        // an entry gives an empty array. The body is a bare array, so the echo goes into each
        // item.
        for (const qint64 changed : changes.value(queryValue(request, QStringLiteral("date")).left(10))) {
            QJsonObject item{{QStringLiteral("salesInvoiceId"), changed}};
            if (echoKey)
                item.insert(QStringLiteral("Echo"), echo);
            items.append(item);
        }
        Answer answer;
        answer.body = QJsonDocument(items).toJson(QJsonDocument::Compact);
        return answer;
    }
    return notFound();
}

SefStandIn::Answer SefStandIn::submission(const LoggedRequest &request, const QString &echo)
{
    QJsonObject object;
    Answer answer;
    const QString requestId = queryValue(request, QStringLiteral("requestId"));
    // An empty request id is turned down like a repeated one, and the model stays unchanged.
    if (requestId.isEmpty() || submissions.contains(requestId)) {
        answer.status = 400;
        object = {{QStringLiteral("ErrorCode"), QStringLiteral("DuplicateRequestId")},
                  {QStringLiteral("Message"), QStringLiteral("Request id already exists")},
                  {QStringLiteral("FieldName"), QStringLiteral("requestId")}};
    } else {
        // One above the highest existing key: with documents 1 and 5 the new one is 6, its
        // InvoiceId 1006 and its PurchaseInvoiceId 2006. The last appears only in the reply; no
        // purchase document is added.
        const qint64 salesId = (sales.isEmpty() ? 0 : sales.lastKey()) + 1;
        const qint64 invoiceId = 1000 + salesId;
        // The posted body becomes the document's XML, so the xml path returns exactly what was
        // submitted.
        sales.insert(salesId, {invoiceId, QStringLiteral("Sent"), request.body});
        submissions.insert(requestId, salesId);
        object = {{QStringLiteral("InvoiceId"), invoiceId},
                  {QStringLiteral("SalesInvoiceId"), salesId},
                  {QStringLiteral("PurchaseInvoiceId"), 2000 + salesId}};
    }
    if (echoKey)
        object.insert(QStringLiteral("Echo"), echo);
    answer.body = json(object);
    return answer;
}

SefStandIn::Answer SefStandIn::storno(const LoggedRequest &request, const QString &echo)
{
    const QJsonObject asked = QJsonDocument::fromJson(request.body).object();
    // This is the key in sales, not the sefInvoiceId that the reply carries: asking for 6 may
    // return InvoiceId 1006. A body that isn't a JSON object, or an id that isn't a number, reads
    // as 0.
    const qint64 salesId = asked.value(QStringLiteral("invoiceId")).toInteger();
    Answer answer;
    QJsonObject object;
    if (!sales.contains(salesId)) {
        answer.status = 404;
        object = {{QStringLiteral("Message"), QStringLiteral("Not found")}};
    } else {
        SalesDocument &sale = sales[salesId];
        sale.status = QStringLiteral("Storno");
        // A second storno of the same document succeeds again and replaces the comment.
        stornoComments.insert(salesId, asked.value(QStringLiteral("stornoComment")).toString());
        object = {{QStringLiteral("InvoiceId"), sale.sefInvoiceId}, {QStringLiteral("Status"), sale.status}};
    }
    if (echoKey)
        object.insert(QStringLiteral("Echo"), echo);
    answer.body = json(object);
    return answer;
}

void SefStandIn::write(QSslSocket *socket, const Answer &answer)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + " Stand-in\r\n";
    if (!answer.contentType.isEmpty())
        head += "Content-Type: " + answer.contentType + "\r\n";
    for (const auto &[name, value] : answer.headers)
        head += name + ": " + value + "\r\n";
    // The two framings exclude each other, so a declaredLength has no effect on the headers of a
    // chunked answer.
    if (answer.chunkSize > 0)
        head += "Transfer-Encoding: chunked\r\n";
    else
        head += "Content-Length: " + QByteArray::number(answer.declaredLength.value_or(answer.body.size())) + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head);

    // The headers above still announce the full body, so the client sees the connection end early.
    if (answer.cutAfter >= 0) {
        socket->write(answer.body.left(answer.cutAfter));
        socket->disconnectFromHost();
        return;
    }
    if (answer.chunkSize > 0) {
        for (qsizetype at = 0; at < answer.body.size(); at += answer.chunkSize) {
            const QByteArray chunk = answer.body.mid(at, answer.chunkSize);
            // Chunk sizes are written in hexadecimal, as HTTP requires: 26 bytes are announced as
            // "1a". A 10-byte body with chunkSize 4 goes out as chunks of 4, 4 and 2.
            socket->write(QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n");
        }
        // The zero-size chunk marks the end of the body; without it the client would treat the
        // answer as incomplete.
        socket->write("0\r\n\r\n");
    } else {
        socket->write(answer.body);
    }
    // A declared length beyond the body leaves the client waiting for the rest.
    if (answer.declaredLength && *answer.declaredLength > answer.body.size())
        return;
    // Closes only after the pending bytes are written, so the answer isn't cut off here.
    socket->disconnectFromHost();
}

} // namespace korvik::testsupport
