#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace korvik::platform {
class CredentialStore;
}

namespace korvik::settings {

// The SEF settings' way into the OS credential store: the API keys and verified marks are
// entries there and nowhere else. A store failure becomes a CredentialStoreError whose
// message says, in Serbian, what could not be done; nothing falls back to another place, and
// no value is ever logged.
class SefPlatformSecretStore
{
public:
    explicit SefPlatformSecretStore(std::shared_ptr<platform::CredentialStore> store);

    QCoro::Task<std::optional<QString>> read(QString key) const;
    QCoro::Task<> write(QString key, QString value) const;
    // Deleting a missing entry succeeds.
    QCoro::Task<> remove(QString key) const;

private:
    std::shared_ptr<platform::CredentialStore> m_store;
};

} // namespace korvik::settings
