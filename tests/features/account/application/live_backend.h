#pragma once

// The real account backend for the account client's tests: a database of its own in the
// CTest run's private cluster, the server on a loopback port, and the client side as the
// program builds it (our AuthClient over an in-memory account store, SupabaseAccountBackend).

#include "backend_harness.h"
#include "features/account/data/auth_transport.h"

#include <QString>

#include <memory>

namespace korvik::platform {
class MemoryCredentialStore;
}
namespace korvik::account {
class AuthClient;
class PlatformAccountStore;
class SupabaseAccountBackend;
} // namespace korvik::account

namespace korvik::testsupport {

inline const QString kLiveNamespace = QStringLiteral("trevapp.account.production.0123456789abcdef");

class LiveBackend
{
public:
    explicit LiveBackend(backendtest::BackendProcess::Options options = {});
    ~LiveBackend();

    bool start() { return m_server->start(); }
    void stop() { m_server->stop(); }
    QString output() const { return m_server->output(); }

    QString url() const;
    account::AuthEndpoint endpoint() const;
    backendtest::TestDatabase &database() { return *m_database; }
    // A plain HTTPS client of the server, for looking at it from outside the program.
    backendtest::HttpsClient https() const { return m_server->client(); }

    // A user made by the test controls; its id.
    QString createUser(const QString &email, const QString &password, bool confirmed = true);
    // The next request of `path` waits `delayMs`, then fails with `status` and `code` (none: 0).
    void fault(const std::string &path, int status, const std::string &code = {}, int delayMs = 0);
    // The requests of /auth/v1 the server logged so far (method, path, query, status, body).
    backendtest::Json authRequests();

private:
    std::unique_ptr<backendtest::TestDatabase> m_database;
    std::unique_ptr<backendtest::BackendProcess> m_server;
};

// The program's client side over an in-memory credential store.
struct AccountClientSide
{
    std::shared_ptr<platform::MemoryCredentialStore> credentials;
    std::shared_ptr<account::PlatformAccountStore> store;
    std::shared_ptr<account::AuthClient> client;
    std::shared_ptr<account::SupabaseAccountBackend> backend;

    static AccountClientSide over(const account::AuthEndpoint &endpoint, bool autoRefresh = false);
    // The entries of the account store, with the namespace and its point taken off.
    QMap<QString, QString> entries() const;
};

} // namespace korvik::testsupport
