/*
 * Gives the account tests a real backend process with its own database, and a client side that
 * talks to it. LiveBackend passes its address, key and certificate on as an endpoint, from which
 * AccountClientSide::over() builds a complete client on an in-memory store. Users, faults and the
 * request log go through the server's test routes, apart from the account client being tested. The
 * endpoint depends on the server's port and certificate file, so it should be asked for after the
 * backend has started.
 */
#include "live_backend.h"

#include "core/platform/memory_credential_store.h"
#include "features/account/application/account_providers.h"
#include "features/account/application/supabase_account_backend.h"
#include "features/account/data/auth_client.h"
#include "features/account/data/platform_account_store.h"
#include "features/account/data/secure_auth_storage.h"

#include <QSslCertificate>

namespace korvik::testsupport {

using backendtest::Json;

// The server is built from a reference to the database, so m_database must be declared before
// m_server; this also destroys the server first.
LiveBackend::LiveBackend(backendtest::BackendProcess::Options options)
    : m_database(std::make_unique<backendtest::TestDatabase>()),
      m_server(std::make_unique<backendtest::BackendProcess>(*m_database, std::move(options)))
{
}

LiveBackend::~LiveBackend() = default;

QString LiveBackend::url() const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(m_server->port());
}

account::AuthEndpoint LiveBackend::endpoint() const
{
    const QString certificate = QString::fromStdString(m_server->certificateFile());
    return account::AuthEndpoint{QUrl(url()), QString::fromLatin1(backendtest::kPublishableKey),
                                 QSslCertificate::fromPath(certificate)};
}

// Gives the new user's id, or an empty string when the reply is anything but 201; the caller has
// to check.
QString LiveBackend::createUser(const QString &email, const QString &password, bool confirmed)
{
    const backendtest::Reply reply =
        m_server->client().post("/test/v1/users", {{"email", email.toStdString()},
                                                   {"password", password.toStdString()},
                                                   {"confirmed", confirmed},
                                                   {"user_metadata", {{"first_name", "Ana"}, {"last_name", "Anić"}}}});
    return reply.status == 201 ? QString::fromStdString(reply.json["id"].get<std::string>()) : QString();
}

// A status of 0 and an empty code are left out of the request, so fault(path, 0, "", 500) sends
// only the path and a delay of 500 ms.
void LiveBackend::fault(const std::string &path, int status, const std::string &code, int delayMs)
{
    Json body = {{"path", path}, {"delay_ms", delayMs}};
    if (status != 0)
        body["status"] = status;
    if (!code.empty())
        body["code"] = code;
    m_server->client().post("/test/v1/faults", body);
}

Json LiveBackend::authRequests()
{
    Json requests = Json::array();
    for (const Json &entry : m_server->client().get("/test/v1/log").json) {
        // rfind with start position 0 can match only at the beginning, so this keeps paths that
        // start with /auth/v1/ and drops the test routes' own calls.
        if (entry["path"].get<std::string>().rfind("/auth/v1/", 0) == 0)
            requests.push_back(entry);
    }
    return requests;
}

// Each call makes a fresh store, so two client sides never share a session. Session and PKCE
// storage write to the same account store, and the members stay shared so that tests can look into
// any layer.
AccountClientSide AccountClientSide::over(const account::AuthEndpoint &endpoint, bool autoRefresh)
{
    AccountClientSide side;
    side.credentials = std::make_shared<platform::MemoryCredentialStore>();
    side.store = std::make_shared<account::PlatformAccountStore>(side.credentials, kLiveNamespace);
    account::AuthClientOptions options;
    options.endpoint = endpoint;
    options.autoRefreshToken = autoRefresh;
    side.client = std::make_shared<account::AuthClient>(std::move(options),
                                                        std::make_shared<account::SecureAuthStorage>(side.store),
                                                        std::make_shared<account::SecurePkceStorage>(side.store));
    side.backend = std::make_shared<account::SupabaseAccountBackend>(side.client, account::buildResetRedirectUrl());
    return side;
}

// Strips the live namespace, so <namespace>.session.7 becomes session.7. A key outside it is kept
// with a leading "!", which makes a write to the wrong place visible.
QMap<QString, QString> AccountClientSide::entries() const
{
    QMap<QString, QString> names;
    const QString prefix = kLiveNamespace + QLatin1Char('.');
    for (auto it = credentials->entries().begin(); it != credentials->entries().end(); ++it)
        names.insert(it.key().startsWith(prefix) ? it.key().mid(prefix.size()) : QStringLiteral("!") + it.key(),
                     it.value());
    return names;
}

} // namespace korvik::testsupport
