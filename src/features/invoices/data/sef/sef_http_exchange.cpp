/*
 * Sends a request through Qt's network manager and collects the answer under a time limit and a
 * size cap. While send() is suspended, a timer and two reply handlers watch the exchange; they
 * throw nothing, but set a flag and abort the reply, which ends the wait. send() then looks at
 * size, time and connection in that order, and throws SefExchangeFailure or builds the answer. The
 * manager and endpoints are shared by all exchanges; flags, buffer and timer belong to one call.
 */
#include "features/invoices/data/sef/sef_http_exchange.h"

#include <QCoro/QCoroNetworkReply>

#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace korvik::invoices {

namespace {

Q_LOGGING_CATEGORY(lc, "korvik.invoices.sef.exchange")

struct ReplyDeleter
{
    // The coroutine can resume from within the reply's own signal, where deleting the reply
    // directly could destroy an object still in use.
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};

// Whether the reply still is a whole HTTP answer: Qt names 4xx and 5xx statuses as errors
// (some as "protocol" errors), while the connection's own failures, an abort and a broken
// answer (a bad chunk, a missing status line) are not answers.
bool isAnswer(QNetworkReply::NetworkError error)
{
    if (error == QNetworkReply::NoError)
        return true;
    // Qt numbers its errors by layer, with connection and proxy failures below
    // ContentAccessDenied. A refused connection is no answer, while a 404, reported as
    // ContentNotFoundError, is one.
    if (error < QNetworkReply::ContentAccessDenied)
        return false;
    return error != QNetworkReply::ProtocolUnknownError && error != QNetworkReply::ProtocolFailure;
}

} // namespace

std::optional<QByteArray> SefHttpAnswer::header(QByteArrayView name) const
{
    for (const auto &[key, value] : headers) {
        if (QByteArrayView(key).compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

SefExchangeFailure::SefExchangeFailure(Kind kind, QString what, std::source_location where)
    : Error(TechnicalText(std::move(what)), where), m_kind(kind)
{
}

QString SefExchangeFailure::kind() const
{
    return QStringLiteral("SefExchangeFailure");
}

// The manager belongs to the thread that constructs it, so send() must be called on that same
// thread.
SefHttpExchange::SefHttpExchange(SefEndpoints endpoints)
    : m_endpoints(std::move(endpoints)), m_network(std::make_unique<QNetworkAccessManager>())
{
    // No cache is set; cookies are neither sent nor kept (per request below).
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

// Defined here because the header only declares QNetworkAccessManager, and unique_ptr needs the
// full type to delete it.
SefHttpExchange::~SefHttpExchange() = default;

QCoro::Task<SefHttpAnswer> SefHttpExchange::send(SefHttpRequest request)
{
    QNetworkRequest outgoing(request.url);
    outgoing.setSslConfiguration(m_endpoints.tls);
    outgoing.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    outgoing.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    outgoing.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    outgoing.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    outgoing.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    for (const auto &[name, value] : request.headers)
        outgoing.setRawHeader(name, value);

    // A custom verb for every method: Qt's own POST would add a form content type to the
    // empty body.
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(
        m_network->sendCustomRequest(outgoing, request.method, request.body));
    QNetworkReply *pending = reply.get();

    const qint64 cap = request.maxBodyBytes;
    bool timedOut = false;
    bool tooLarge = false;
    QByteArray body;
    QTimer limit;
    limit.setSingleShot(true);
    limit.setTimerType(Qt::PreciseTimer);
    // abort() finishes the reply, and that resumes the co_await below.
    QObject::connect(&limit, &QTimer::timeout, pending, [&timedOut, pending] {
        timedOut = true;
        pending->abort();
    });
    QObject::connect(pending, &QNetworkReply::metaDataChanged, pending, [&tooLarge, pending, cap] {
        bool declared = false;
        // Without a Content-Length, as in a chunked answer, `declared` stays false and the cap
        // rests on the count in the next handler.
        const qint64 length = pending->header(QNetworkRequest::ContentLengthHeader).toLongLong(&declared);
        if (declared && length > cap) {
            tooLarge = true;
            pending->abort();
        }
    });
    QObject::connect(pending, &QIODevice::readyRead, pending, [&tooLarge, &body, pending, cap] {
        if (tooLarge)
            return;
        // Reads at most one byte past the cap, enough to prove the answer too long. With a cap of
        // 10 and 8 bytes held, it asks for 3.
        body += pending->read(cap + 1 - body.size());
        if (body.size() > cap) {
            tooLarge = true;
            body.clear();
            pending->abort();
        }
    });
    limit.start(m_endpoints.timeLimit);
    co_await pending;
    limit.stop();

    const QByteArray path = request.url.path(QUrl::FullyEncoded).toUtf8();
    // The flags come before reply->error(): an abort of ours leaves a cancellation error there,
    // which would pass for a network failure.
    if (tooLarge) {
        qCInfo(lc) << request.method << path << "answer over the cap";
        throw SefExchangeFailure(SefExchangeFailure::tooLarge, QStringLiteral("answer over the size cap"));
    }
    if (timedOut) {
        qCInfo(lc) << request.method << path << "no answer in time";
        throw SefExchangeFailure(SefExchangeFailure::timeout, QStringLiteral("no answer within the time limit"));
    }
    const QVariant statusValue = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Without a status line the attribute is invalid; 0 then marks the exchange as failed.
    const int status = statusValue.isValid() ? statusValue.toInt() : 0;
    if (!isAnswer(reply->error()) || status <= 0) {
        qCInfo(lc) << request.method << path << "no answer, error" << int(reply->error());
        throw SefExchangeFailure(SefExchangeFailure::network, QStringLiteral("the exchange failed"));
    }
    // Fetches what is still buffered when the reply finishes. The cap is checked again because
    // these bytes did not go through the readyRead handler.
    body += reply->read(cap + 1 - body.size());
    if (body.size() > cap || reply->bytesAvailable() > 0) {
        qCInfo(lc) << request.method << path << status << "answer over the cap";
        throw SefExchangeFailure(SefExchangeFailure::tooLarge, QStringLiteral("answer over the size cap"));
    }
    qCInfo(lc) << request.method << path << status;

    SefHttpAnswer answer;
    answer.status = status;
    for (const auto &[name, value] : reply->rawHeaderPairs())
        answer.headers.append({name, value});
    answer.body = std::move(body);
    co_return answer;
}

} // namespace korvik::invoices
