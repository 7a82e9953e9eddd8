/*
 * Keeps the entries in a map and finishes each operation without suspending. The availability
 * check comes first, so a refused write or remove leaves the map as it was.
 */
#include "core/platform/memory_credential_store.h"

namespace korvik::platform {

void MemoryCredentialStore::throwIfUnavailable() const
{
    if (m_unavailable)
        throw CredentialStoreError(QStringLiteral("Bezbedno skladište nije dostupno."));
}

QCoro::Task<std::optional<QString>> MemoryCredentialStore::read(QString key)
{
    throwIfUnavailable();
    const auto it = m_entries.constFind(key);
    co_return it == m_entries.constEnd() ? std::nullopt : std::optional<QString>(*it);
}

QCoro::Task<> MemoryCredentialStore::write(QString key, QString value)
{
    throwIfUnavailable();
    m_entries.insert(key, value);
    // Makes this function a coroutine, so an exception from the check is held in the task and
    // reaches the caller on awaiting it, as with the keychain store.
    co_return;
}

QCoro::Task<> MemoryCredentialStore::remove(QString key)
{
    throwIfUnavailable();
    m_entries.remove(key);
    co_return;
}

} // namespace korvik::platform
