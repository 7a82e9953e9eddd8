/*
 * Runs each read, write and delete as one QtKeychain job: makeJob sets it up, start launches it,
 * and the coroutine waits for the finished signal before it looks at the error. The coroutine owns
 * the job all that time. Errors an operation does not accept as an answer go to fail, which logs
 * the detail and throws the user text.
 */
#include "core/platform/keychain_credential_store.h"

#include <QLoggingCategory>

#include <QCoro/QCoroSignal>
#include <qt6keychain/keychain.h>

#include <memory>

namespace korvik::platform {

namespace {

Q_LOGGING_CATEGORY(lc, "korvik.core.platform.credentials")

struct JobDeleter
{
    // Leaving a coroutine gives up the job, but the event loop destroys it later, not on the spot.
    void operator()(QKeychain::Job *job) const { job->deleteLater(); }
};

template <typename JobType> std::unique_ptr<JobType, JobDeleter> makeJob(const QString &service, const QString &key)
{
    std::unique_ptr<JobType, JobDeleter> job(new JobType(service));
    // The job must outlive its finished signal: the awaiter is resumed through a queued
    // call that a self-deleting job would cancel.
    job->setAutoDelete(false);
    // Never a plain-text copy of a secret when the keyring is missing.
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

// Reads the job before throwing, because unwinding the caller releases it.
[[noreturn]] void fail(const char *operation, const QKeychain::Job &job)
{
    qCWarning(lc) << operation << "failed with code" << job.error() << job.errorString();
    throw CredentialStoreError(QStringLiteral("Bezbedno skladište nije dostupno."));
}

} // namespace

KeychainCredentialStore::KeychainCredentialStore(QString service) : m_service(std::move(service)) {}

QCoro::Task<std::optional<QString>> KeychainCredentialStore::read(QString key)
{
    auto job = makeJob<QKeychain::ReadPasswordJob>(m_service, key);
    job->start();
    // The error code and the text are settled only once this signal has come, so nothing below may
    // move above it.
    co_await qCoro(job.get(), &QKeychain::Job::finished);
    // A missing entry is an answer, not a failure. It has to be tested before the general check,
    // or reading a key that was never written would throw.
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError)
        fail("reading a credential", *job);
    co_return job->textData();
}

QCoro::Task<> KeychainCredentialStore::write(QString key, QString value)
{
    auto job = makeJob<QKeychain::WritePasswordJob>(m_service, key);
    job->setTextData(value);
    job->start();
    co_await qCoro(job.get(), &QKeychain::Job::finished);
    if (job->error() != QKeychain::NoError)
        fail("writing a credential", *job);
}

QCoro::Task<> KeychainCredentialStore::remove(QString key)
{
    auto job = makeJob<QKeychain::DeletePasswordJob>(m_service, key);
    job->start();
    co_await qCoro(job.get(), &QKeychain::Job::finished);
    // EntryNotFound passes as success, so removing the same key twice works.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        fail("deleting a credential", *job);
}

} // namespace korvik::platform
