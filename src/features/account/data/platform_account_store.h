#pragma once

#include "features/account/data/serial_queue.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace korvik::platform {
class CredentialStore;
}

namespace korvik::account {

// The account's text entries in the OS credential store, each under the account namespace,
// a point and its name (keys::...). Errors of the credential store pass through unchanged.
class PlatformAccountStore
{
public:
    PlatformAccountStore(std::shared_ptr<platform::CredentialStore> credentials, QString keyNamespace);

    const QString &keyNamespace() const { return m_namespace; }
    QString fullKey(const QString &name) const;

    QCoro::Task<std::optional<QString>> read(QString name) const;
    QCoro::Task<> write(QString name, QString value) const;
    // Deleting a missing entry succeeds.
    QCoro::Task<> remove(QString name) const;

    // The one queue of the session store's operations over this store: each sees the effects
    // of the one before it.
    SerialQueue &sessionQueue() { return m_sessionQueue; }

private:
    std::shared_ptr<platform::CredentialStore> m_credentials;
    QString m_namespace;
    SerialQueue m_sessionQueue;
};

// The installation id under "installation", created (and written) on first use. Not queued.
QCoro::Task<QString> installationId(std::shared_ptr<PlatformAccountStore> store);

} // namespace korvik::account
