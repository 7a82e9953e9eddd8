#pragma once

#include "core/errors/errors.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace korvik::platform {

// The OS credential store could not be used (no keyring, access refused, ...). Its message
// is the user text; the store's own reason is logged, never the key's value.
class CredentialStoreError : public Error
{
public:
    using Error::Error;
    QString kind() const override;
};

// Secrets as text entries by key, per user: sessions, PIN data, SEF API keys. A store
// failure is always a CredentialStoreError: there is no fallback that keeps a secret
// anywhere else.
class CredentialStore
{
public:
    virtual ~CredentialStore();

    // The entry's text, or absent when there is no entry under the key.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    // Creates or replaces the entry.
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    // Deleting a missing entry succeeds.
    virtual QCoro::Task<> remove(QString key) = 0;
};

} // namespace korvik::platform
