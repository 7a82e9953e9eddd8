#pragma once

#include "core/platform/credential_store.h"

namespace korvik::platform {

// The OS credential store through QtKeychain (the Secret Service or KWallet here, the
// Windows credential store there), under one service name.
class KeychainCredentialStore final : public CredentialStore
{
public:
    explicit KeychainCredentialStore(QString service);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    QString m_service;
};

} // namespace korvik::platform
