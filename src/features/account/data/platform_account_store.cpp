/*
 * Turns short entry names into namespaced keys and forwards reads, writes and deletions to the
 * credential store. The members compute the key at once and hand it, with a shared pointer, to
 * free coroutines, so a running task uses nothing of the object that started it. The installation
 * id is built on the same read and write.
 */
#include "features/account/data/platform_account_store.h"

#include "core/platform/credential_store.h"
#include "features/account/domain/account_keys.h"
#include "features/account/domain/pin_record.h"

#include <QRandomGenerator>

namespace korvik::account {

namespace {

// The store is held by each call, so a caller may let go of the account store meanwhile.
QCoro::Task<std::optional<QString>> readEntry(std::shared_ptr<platform::CredentialStore> credentials, QString key)
{
    co_return co_await credentials->read(std::move(key));
}

QCoro::Task<> writeEntry(std::shared_ptr<platform::CredentialStore> credentials, QString key, QString value)
{
    co_await credentials->write(std::move(key), std::move(value));
}

QCoro::Task<> removeEntry(std::shared_ptr<platform::CredentialStore> credentials, QString key)
{
    co_await credentials->remove(std::move(key));
}

} // namespace

PlatformAccountStore::PlatformAccountStore(std::shared_ptr<platform::CredentialStore> credentials, QString keyNamespace)
    : m_credentials(std::move(credentials)), m_namespace(std::move(keyNamespace))
{
}

QString PlatformAccountStore::fullKey(const QString &name) const
{
    // Namespace "a.b" and name "installation" give "a.b.installation".
    return m_namespace + QLatin1Char('.') + name;
}

QCoro::Task<std::optional<QString>> PlatformAccountStore::read(QString name) const
{
    return readEntry(m_credentials, fullKey(name));
}

QCoro::Task<> PlatformAccountStore::write(QString name, QString value) const
{
    return writeEntry(m_credentials, fullKey(name), std::move(value));
}

QCoro::Task<> PlatformAccountStore::remove(QString name) const
{
    return removeEntry(m_credentials, fullKey(name));
}

QCoro::Task<QString> installationId(std::shared_ptr<PlatformAccountStore> store)
{
    if (const std::optional<QString> stored = co_await store->read(keys::installation))
        co_return *stored;
    // The bytes may start uninitialised because the generator fills all 16 before they are read.
    QByteArray random(16, Qt::Uninitialized);
    QRandomGenerator::system()->generate(random.begin(), random.end());
    const QString id = formatInstallationId(random);
    // Written before it is handed out: if the write fails, the caller gets the error and not an id
    // that the next start could not find.
    co_await store->write(keys::installation, id);
    co_return id;
}

} // namespace korvik::account
