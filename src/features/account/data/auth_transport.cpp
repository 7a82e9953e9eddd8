/*
 * Sends one request to the authentication service per call and sorts its outcome into parsed JSON,
 * a failure worth retrying or a definite refusal. The constructor fixes the endpoint and the TLS
 * setup, and a send only reads them while building its own request, so concurrent sends share
 * nothing changeable but the network manager. A send checks the deadline, starts the transfer and
 * suspends until the reply ends by itself or a timer aborts it. Only then are status and body
 * read.
 */
#include "features/account/data/auth_transport.h"

#include "features/account/data/auth_errors.h"
#include "features/account/domain/auth_error_body.h"

#include <QLoggingCategory>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <QCoro/QCoroNetworkReply>

namespace korvik::account {

namespace {

// Each request's path and status, at debug level: off unless QT_LOGGING_RULES asks for it.
Q_LOGGING_CATEGORY(lc, "korvik.account.transport", QtInfoMsg)

struct ReplyDeleter
{
    // The coroutine can resume from within a signal the reply is still emitting, so deleting it
    // directly could destroy the object under its own running code.
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};

bool isGatewayStatus(int status)
{
    return status == 502 || status == 503 || status == 504;
}

QString networkErrorName(QNetworkReply::NetworkError error)
{
    // A value the enum does not name gives a null key, which turns into an empty text.
    return QString::fromLatin1(QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error));
}

} // namespace

AuthTransport::AuthTransport(AuthEndpoint endpoint)
    : m_endpoint(std::move(endpoint)), m_ssl(QSslConfiguration::defaultConfiguration()),
      m_network(std::make_unique<QNetworkAccessManager>())
{
    if (!m_endpoint.trustedCertificates.isEmpty())
        m_ssl.addCaCertificates(m_endpoint.trustedCertificates);
}

AuthTransport::~AuthTransport() = default;

QCoro::Task<Json> AuthTransport::send(QByteArray verb, QString path, QUrlQuery query, std::optional<Json> body,
                                      QString bearer, QDeadlineTimer deadline)
{
    QUrl url = m_endpoint.projectUrl;
    QString base = url.path();
    // A base path of "/base/" would otherwise give "/base//auth/v1/..."; a bare "/" shrinks to an
    // empty path.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    url.setPath(base + QStringLiteral("/auth/v1") + path);
    if (!query.isEmpty())
        url.setQuery(query);

    QNetworkRequest request(url);
    const QByteArray key = m_endpoint.publishableKey.toUtf8();
    request.setRawHeader("apikey", key);
    request.setRawHeader("Authorization", "Bearer " + (bearer.isEmpty() ? key : bearer.toUtf8()));
    // The service's current error form: {"code": "<code>", "message"}.
    request.setRawHeader("X-Supabase-Api-Version", "2024-01-01");
    request.setRawHeader("Accept", "application/json");
    // The service never redirects; a redirect must not carry the Authorization header away.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setSslConfiguration(m_ssl);
    QByteArray payload;
    if (body) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json;charset=UTF-8"));
        payload = json::toCompact(*body);
    }

    // Checked before sending, so an operation that has used up its time puts nothing on the
    // network.
    if (deadline.hasExpired())
        throw AuthRetryableFetchError(QStringLiteral("no time left for the request"), true);
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(m_network->sendCustomRequest(request, verb, payload));
    // The operation's own clock, not only the transfer's: a server that answers slowly byte
    // by byte is cut off at the deadline too.
    bool timedOut = false;
    QTimer limit;
    limit.setSingleShot(true);
    limit.setTimerType(Qt::PreciseTimer);
    QNetworkReply *pending = reply.get();
    // The flag is set before abort() because aborting finishes the reply at once, which can resume
    // the wait below. It may be captured by reference since it lives in the coroutine frame, which
    // outlasts the suspension.
    QObject::connect(&limit, &QTimer::timeout, pending, [&timedOut, pending] {
        timedOut = true;
        pending->abort();
    });
    limit.start(std::chrono::milliseconds(std::max<qint64>(0, deadline.remainingTime())));
    co_await pending;
    limit.stop();

    const QVariant statusValue = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A 200 may have arrived before the body was cut off, so the flag counts even with a valid
    // status; otherwise a truncated body would be parsed as the answer.
    if (timedOut || !statusValue.isValid()) {
        qCInfo(lc).noquote() << verb << path << "failed:"
                             << (timedOut ? QStringLiteral("timed out") : networkErrorName(reply->error()));
        throw AuthRetryableFetchError(timedOut ? QStringLiteral("timed out") : networkErrorName(reply->error()),
                                      timedOut);
    }
    const int status = statusValue.toInt();
    const QByteArray answer = reply->readAll();
    qCDebug(lc).noquote() << verb << path << status;
    if (status >= 200 && status < 300) {
        // An empty body is not a JSON document and could not be parsed, so it is answered with
        // null here.
        if (answer.trimmed().isEmpty())
            co_return Json();
        co_return json::parse(answer);
    }
    if (isGatewayStatus(status))
        throw AuthRetryableFetchError(QStringLiteral("service unavailable (%1)").arg(status));
    const AuthErrorBody error = AuthErrorBody::parse(answer);
    throw AuthApiError(status, error.code, error.message);
}

} // namespace korvik::account
