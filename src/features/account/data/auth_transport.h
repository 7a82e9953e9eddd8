#pragma once

#include "core/json/json.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace korvik::account {

// Where the authentication service is and how it is reached.
struct AuthEndpoint
{
    QUrl projectUrl;
    QString publishableKey;
    // Trusted for this service in addition to the system's authorities: the certificate of
    // a loopback backend of a local build or a test. Empty for every other build.
    QList<QSslCertificate> trustedCertificates;
};

// The requests of the authentication service under "/auth/v1" over HTTPS, one connection
// kept alive. Nothing of a request or an answer is logged but its path and status: bodies
// and the Authorization header carry passwords and tokens.
class AuthTransport
{
public:
    explicit AuthTransport(AuthEndpoint endpoint);
    ~AuthTransport();
    AuthTransport(const AuthTransport &) = delete;
    AuthTransport &operator=(const AuthTransport &) = delete;

    // Sends the request and gives the answer's JSON (null for an empty answer). `bearer` is
    // the session's access token, or empty for the publishable key. The request is cut off
    // when `deadline` passes. Fails with AuthRetryableFetchError when the service cannot be
    // reached, answers 502, 503 or 504, or the deadline passed; with AuthApiError for every
    // other refusal. The transport must outlive the returned task.
    QCoro::Task<Json> send(QByteArray verb, QString path, QUrlQuery query, std::optional<Json> body, QString bearer,
                           QDeadlineTimer deadline);

private:
    AuthEndpoint m_endpoint;
    QSslConfiguration m_ssl;
    std::unique_ptr<QNetworkAccessManager> m_network;
};

} // namespace korvik::account
