/*
 * Forwards every operation to the platform's shared credential store and translates its failure on
 * the way back. The methods differ in the sentence they throw, which tells the user whether
 * reading, saving or changing the settings failed; other exception types pass through unchanged.
 */
#include "features/settings/data/sef_platform_secret_store.h"

#include "core/platform/credential_store.h"

namespace korvik::settings {

using platform::CredentialStoreError;

SefPlatformSecretStore::SefPlatformSecretStore(std::shared_ptr<platform::CredentialStore> store)
    : m_store(std::move(store))
{
}

QCoro::Task<std::optional<QString>> SefPlatformSecretStore::read(QString key) const
{
    try {
        // The co_await has to stay inside the try block: a task handed back without being awaited
        // here would raise its error past this handler.
        co_return co_await m_store->read(std::move(key));
    } catch (const CredentialStoreError &) {
        throw CredentialStoreError(
            QStringLiteral("SEF podešavanja nije moguće pročitati: bezbedno skladište sistema nije dostupno."));
    }
}

QCoro::Task<> SefPlatformSecretStore::write(QString key, QString value) const
{
    try {
        co_await m_store->write(std::move(key), std::move(value));
    } catch (const CredentialStoreError &) {
        throw CredentialStoreError(
            QStringLiteral("SEF podešavanja nisu sačuvana: bezbedno skladište sistema nije dostupno."));
    }
}

QCoro::Task<> SefPlatformSecretStore::remove(QString key) const
{
    try {
        co_await m_store->remove(std::move(key));
    } catch (const CredentialStoreError &) {
        throw CredentialStoreError(
            QStringLiteral("SEF podešavanja nisu izmenjena: bezbedno skladište sistema nije dostupno."));
    }
}

} // namespace korvik::settings
