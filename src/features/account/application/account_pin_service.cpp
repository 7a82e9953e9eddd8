/*
 * Sets and checks PINs held as records in the account store, and restores a stored session once a
 * PIN matches. The coroutines below take the shared State and their arguments by value, so a
 * running one does not need the service object. A check reads the record, tests installation and
 * lock, derives a key on a worker thread, compares it and writes the new count back. unlock()
 * builds on that check and reaches the backend only after a match.
 */
#include "features/account/application/account_pin_service.h"

#include "core/platform/clock.h"
#include "features/account/application/account_backend.h"
#include "features/account/data/platform_account_store.h"
#include "features/account/data/secure_auth_storage.h"
#include "features/account/domain/account_failure.h"
#include "features/account/domain/account_keys.h"
#include "features/account/domain/known_accounts.h"
#include "features/account/domain/pin_record.h"

#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

namespace korvik::account {

struct AccountPinService::State
{
    std::shared_ptr<PlatformAccountStore> store;
    std::shared_ptr<const platform::Clock> clock;
    Derivation derivation;
    // A plain bool is enough: the worker thread gets only the derivation, the PIN and the salt.
    bool checking = false;
};

namespace {

using State = AccountPinService::State;
using Derivation = AccountPinService::Derivation;

constexpr qsizetype kSaltBytes = 32;

QByteArray decodedBase64(const QString &text)
{
    // Without the abort flag Qt skips invalid characters, and a damaged record would look like a
    // wrong PIN and be counted. Here it fails before the count changes.
    const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::Base64Encoding |
                                                                             QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw FormatError(TechnicalText(QStringLiteral("PIN record with a damaged base64 field")));
    return *decoded;
}

QCoro::Task<QByteArray> deriveOffThread(Derivation derivation, QByteArray pin, QByteArray salt)
{
    // The lambda holds its own copies, so the worker does not depend on this coroutine's frame.
    auto work = [derivation, pin, salt] { return derivation(pin, salt); };
    co_return co_await QtConcurrent::run(std::move(work));
}

// Clears the busy mark however the check ends.
struct CheckMark
{
    std::shared_ptr<State> state;
    ~CheckMark() { state->checking = false; }
};

QCoro::Task<> setPinSteps(std::shared_ptr<State> state, QString userId, QString pin)
{
    // validatePin gives a value for a bad PIN, so a refusal comes before anything is derived or
    // written.
    if (validatePin(pin))
        throw AccountFailure(failure::pinFormat);
    // The bytes are undefined until the system generator fills them on the next line.
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    const QByteArray key = co_await deriveOffThread(state->derivation, pin.toUtf8(), salt);
    PinRecord record;
    record.salt = QString::fromLatin1(salt.toBase64());
    record.hash = QString::fromLatin1(key.toBase64());
    record.device = co_await installationId(state->store);
    co_await state->store->write(keys::pin(userId), record.toText());
    // Written last, so a failed record write does not leave the prompt marked as done.
    co_await state->store->write(keys::pinPrompt(userId), QStringLiteral("done"));
}

QCoro::Task<bool> verifySteps(std::shared_ptr<State> state, QString userId, QString pin)
{
    if (state->checking)
        throw AccountFailure(failure::pinBusy);
    // Set before the first co_await, so no other check on this thread can slip in between the test
    // and the mark.
    state->checking = true;
    // Made only after the busy test: made earlier, a refused second check would clear the mark of
    // the first.
    const CheckMark mark{state};

    const std::optional<QString> text = co_await state->store->read(keys::pin(userId));
    if (!text)
        co_return false;
    PinRecord record = PinRecord::parse(*text);
    // A record made on another installation never matches, and nothing is counted.
    if (record.device != co_await installationId(state->store))
        co_return false;
    // Read once, so the lock test and a new lock use the same moment. At the exact end of a lock
    // isBefore() is false and the check goes ahead.
    const DateTime now = state->clock->now().toUtc();
    if (const std::optional<DateTime> end = record.lockEnd(); end && now.isBefore(*end))
        throw AccountFailure(failure::pinLocked);
    const QByteArray salt = decodedBase64(record.salt);
    const QByteArray stored = decodedBase64(record.hash);
    const QByteArray key = co_await deriveOffThread(state->derivation, pin.toUtf8(), salt);
    const bool match = constantTimeEquals(key, stored);
    // A match clears the count and any old lock. A stored count of 3 becomes 4 on a wrong entry; a
    // stored 4 reaches 5, which sets a lock of 900 seconds and puts the count back to 0, so five
    // more wrong entries are needed for the next lock.
    if (match) {
        record.failures = 0;
        record.lockedUntil.reset();
    } else if (++record.failures >= AccountPinService::lockAfterFailures) {
        record.lockedUntil = now.addSeconds(AccountPinService::lockSeconds).toIsoString();
        record.failures = 0;
    }
    // Saved for both outcomes before the result is returned: if the write fails, the caller gets
    // the exception, not an answer whose count was lost.
    co_await state->store->write(keys::pin(userId), record.toText());
    co_return match;
}

QCoro::Task<> unlockSteps(std::shared_ptr<State> state, QString userId, QString pin,
                          std::shared_ptr<AccountBackend> backend)
{
    // Lock and busy failures pass through unchanged; a missing record and one of another
    // installation also end as pinInvalid.
    if (!co_await verifySteps(state, userId, pin))
        throw AccountFailure(failure::pinInvalid);
    // Looked up only after a match, so a wrong PIN gives the same failure whether or not a session
    // is stored.
    const std::optional<QString> session = co_await state->store->read(keys::session(userId));
    if (!session)
        throw AccountFailure(failure::pinPasswordRequired);
    co_await backend->restoreAccountSession(userId, *session);
}

QCoro::Task<bool> hasPinSteps(std::shared_ptr<State> state, QString userId)
{
    // Tests only that a record exists: a locked one, or one from another installation that
    // verifyPin would reject, still gives true.
    co_return (co_await state->store->read(keys::pin(userId))).has_value();
}

QCoro::Task<QList<QPair<QString, QString>>> knownSteps(std::shared_ptr<State> state)
{
    co_return KnownAccounts::parse(co_await state->store->read(keys::knownAccounts)).entries();
}

} // namespace

QByteArray derivePinKey(const QByteArray &pin, const QByteArray &salt, int iterations)
{
    // The last argument is the key length in bytes. A check takes neither it nor the iteration
    // count from the record, so changing either makes PINs set earlier stop matching.
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, pin, salt, iterations, 32);
}

AccountPinService::AccountPinService(std::shared_ptr<PlatformAccountStore> store,
                                     std::shared_ptr<const platform::Clock> clock, Derivation derivation)
    : m(std::make_shared<State>())
{
    m->store = std::move(store);
    m->clock = clock ? std::move(clock) : std::make_shared<const platform::SystemClock>();
    // The default captures nothing of the service, so it can run on the worker after the service
    // is gone. A derivation passed in must also be callable from another thread.
    m->derivation = derivation ? std::move(derivation)
                               : [](QByteArray pin, QByteArray salt) { return derivePinKey(pin, salt, iterations); };
}

// Does not stop running tasks; they hold their own reference to State.
AccountPinService::~AccountPinService() = default;

QCoro::Task<> AccountPinService::setPin(QString userId, QString pin)
{
    return setPinSteps(m, std::move(userId), std::move(pin));
}

QCoro::Task<bool> AccountPinService::verifyPin(QString userId, QString pin)
{
    return verifySteps(m, std::move(userId), std::move(pin));
}

QCoro::Task<> AccountPinService::unlock(QString userId, QString pin, std::shared_ptr<AccountBackend> backend)
{
    return unlockSteps(m, std::move(userId), std::move(pin), std::move(backend));
}

QCoro::Task<> AccountPinService::removePin(QString userId)
{
    return m->store->remove(keys::pin(userId));
}

QCoro::Task<bool> AccountPinService::hasPin(QString userId)
{
    return hasPinSteps(m, std::move(userId));
}

QCoro::Task<QList<QPair<QString, QString>>> AccountPinService::knownAccounts()
{
    return knownSteps(m);
}

QCoro::Task<> AccountPinService::forgetAccount(QString userId)
{
    return SecureAuthStorage(m->store).forgetAccount(std::move(userId));
}

} // namespace korvik::account
