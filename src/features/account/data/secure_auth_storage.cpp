/*
 * Keeps the per-user sessions, the active-user marker and the remembered accounts in step,
 * although they are separate credential entries. Each session operation packs its steps into a
 * lambda and passes it to the shared queue, so multi-step sequences do not interleave. Steps call
 * other steps directly and must not queue again: an operation waiting for a later turn would be
 * waiting for its own end. The verifier storage touches a single entry and bypasses the queue.
 */
#include "features/account/data/secure_auth_storage.h"

#include "core/errors/errors.h"
#include "features/account/data/platform_account_store.h"
#include "features/account/domain/account_keys.h"
#include "features/account/domain/auth_session.h"
#include "features/account/domain/known_accounts.h"

namespace korvik::account {

namespace {

using Store = std::shared_ptr<PlatformAccountStore>;

// The steps of every operation take the store by value: the queue may run them after the
// caller has let go of the session store.
QCoro::Task<> persistSteps(Store store, QString text)
{
    // The user is extracted before the first write, so a text without one changes no entry.
    const std::optional<QString> user = sessionUserOf(text);
    if (!user)
        throw FormatError(TechnicalText(QStringLiteral("Invalid session identity")));
    co_await store->write(keys::session(*user), text);
    KnownAccounts known = KnownAccounts::parse(co_await store->read(keys::knownAccounts));
    if (const std::optional<QString> email = sessionEmailOf(text))
        known.set(*user, *email);
    co_await store->write(keys::knownAccounts, known.toText());
    // The marker comes last, so it names this user only once their session is stored; if an
    // earlier write fails, the previous user stays active.
    co_await store->write(keys::activeUser, *user);
}

QCoro::Task<bool> hasPin(Store store, QString user)
{
    // Only the presence of the record counts. It is not parsed, so even a malformed one keeps the
    // session from being restored.
    co_return (co_await store->read(keys::pin(user))).has_value();
}

QCoro::Task<std::optional<QString>> restoreSteps(Store store)
{
    const std::optional<QString> active = co_await store->read(keys::activeUser);
    if (active) {
        // An account protected by a PIN is never restored without the PIN.
        if (co_await hasPin(store, *active))
            co_return std::nullopt;
        if (const std::optional<QString> own = co_await store->read(keys::session(*active))) {
            // The text must name the user whose key it was stored under. On a mismatch the restore
            // ends here and does not go on to the legacy entry.
            if (sessionUserOf(*own) == active)
                co_return own;
            co_return std::nullopt;
        }
    }
    // Reached when no user is active, or when the active one has neither a PIN nor a session of
    // their own.
    const std::optional<QString> legacy = co_await store->read(keys::legacySession);
    const std::optional<QString> user = legacy ? sessionUserOf(*legacy) : std::nullopt;
    if (!user)
        co_return std::nullopt;
    // With A active and a legacy session of B, taking it over would switch the account, so nothing
    // is restored.
    if (active && *active != *user)
        co_return std::nullopt;
    const std::optional<QString> own = co_await store->read(keys::session(*user));
    if (own && sessionUserOf(*own) != user)
        co_return std::nullopt;
    // The user's own entry wins over the legacy text. The legacy entry is left in place; later
    // restores find the active user first.
    const QString taken = own.value_or(*legacy);
    co_await persistSteps(store, taken);
    // Checked after the take-over: the session is then stored and its user active, but the text is
    // withheld from the caller.
    if (co_await hasPin(store, *user))
        co_return std::nullopt;
    co_return taken;
}

QCoro::Task<> removeSteps(Store store)
{
    // The marker is read before it is deleted below, because the session's key is derived from it.
    if (const std::optional<QString> active = co_await store->read(keys::activeUser))
        co_await store->remove(keys::session(*active));
    co_await store->remove(keys::activeUser);
    co_await store->remove(keys::legacySession);
}

QCoro::Task<> forgetSteps(Store store, QString userId)
{
    KnownAccounts known = KnownAccounts::parse(co_await store->read(keys::knownAccounts));
    if (!known.contains(userId))
        co_return;
    co_await store->remove(keys::session(userId));
    co_await store->remove(keys::pin(userId));
    co_await store->remove(keys::pinPrompt(userId));
    // The legacy key carries no user id, so its owner has to be read from the text itself.
    if (const std::optional<QString> legacy = co_await store->read(keys::legacySession);
        legacy && sessionUserOf(*legacy) == userId)
        co_await store->remove(keys::legacySession);
    if (co_await store->read(keys::activeUser) == std::optional<QString>(userId))
        co_await store->remove(keys::activeUser);
    // Removed last because this entry is what lets the operation past the check at the top. If a
    // deletion fails midway, the call can be repeated; had the entry gone first, a repeat would
    // return early and leave the remaining keys behind.
    known.remove(userId);
    co_await store->write(keys::knownAccounts, known.toText());
}

} // namespace

AuthSessionStore::~AuthSessionStore() = default;
PkceVerifierStore::~PkceVerifierStore() = default;

SecureAuthStorage::SecureAuthStorage(std::shared_ptr<PlatformAccountStore> store) : m_store(std::move(store)) {}

QCoro::Task<> SecureAuthStorage::initialize()
{
    co_return;
}

QCoro::Task<bool> SecureAuthStorage::hasAccessToken()
{
    // This runs the whole restore, so merely asking can also take over a legacy session and make
    // its user active.
    auto restore = accessToken();
    co_return (co_await restore).has_value();
}

QCoro::Task<std::optional<QString>> SecureAuthStorage::accessToken()
{
    auto steps = [store = m_store] { return restoreSteps(store); };
    return m_store->sessionQueue().run(std::move(steps));
}

QCoro::Task<> SecureAuthStorage::persistSession(QString sessionText)
{
    auto steps = [store = m_store, text = std::move(sessionText)] { return persistSteps(store, text); };
    return m_store->sessionQueue().run(std::move(steps));
}

QCoro::Task<> SecureAuthStorage::removePersistedSession()
{
    auto steps = [store = m_store] { return removeSteps(store); };
    return m_store->sessionQueue().run(std::move(steps));
}

QCoro::Task<> SecureAuthStorage::forgetAccount(QString userId)
{
    auto steps = [store = m_store, user = std::move(userId)] { return forgetSteps(store, user); };
    return m_store->sessionQueue().run(std::move(steps));
}

SecurePkceStorage::SecurePkceStorage(std::shared_ptr<PlatformAccountStore> store) : m_store(std::move(store)) {}

QCoro::Task<std::optional<QString>> SecurePkceStorage::getItem(QString)
{
    return m_store->read(keys::pkceVerifier);
}

// Since the key is ignored, setting a second verifier replaces the first, whatever key either was
// given.
QCoro::Task<> SecurePkceStorage::setItem(QString, QString value)
{
    return m_store->write(keys::pkceVerifier, std::move(value));
}

QCoro::Task<> SecurePkceStorage::removeItem(QString)
{
    return m_store->remove(keys::pkceVerifier);
}

} // namespace korvik::account
