#pragma once

#include "features/account/data/auth_stores.h"

#include <memory>

namespace korvik::account {

class PlatformAccountStore;

// The client's session store over the account store: one session per remembered user
// ("session." + user id), the active user, the remembered accounts, and the take-over of
// the single legacy "session" of older builds. Every operation but initialize and
// hasAccessToken runs in the account store's queue (PlatformAccountStore::sessionQueue), so
// each sees the effects of the one before it; a failure reaches its caller only.
class SecureAuthStorage final : public AuthSessionStore
{
public:
    explicit SecureAuthStorage(std::shared_ptr<PlatformAccountStore> store);

    QCoro::Task<> initialize() override;
    // accessToken() gives a value (through the queue).
    QCoro::Task<bool> hasAccessToken() override;
    // The session to restore at start-up: the active user's, never one protected by a
    // PIN; else the legacy session, which is first persisted as its user's own.
    QCoro::Task<std::optional<QString>> accessToken() override;
    // Writes the user's session, remembers the account with its e-mail and makes the user
    // the active one. A text without a session user fails with "Invalid session identity".
    QCoro::Task<> persistSession(QString sessionText) override;
    // Deletes the active user's session, the active user and the legacy session; remembered
    // accounts, PIN records and prompt markers stay.
    QCoro::Task<> removePersistedSession() override;
    // Forgets a remembered user: their session, PIN and prompt marker, the legacy session
    // and the active user when they are that user's, and the remembered entry. A user who
    // is not remembered leaves every key untouched.
    QCoro::Task<> forgetAccount(QString userId);

private:
    std::shared_ptr<PlatformAccountStore> m_store;
};

// The client's PKCE verifier store: every key the client passes means the one entry
// keys::pkceVerifier.
class SecurePkceStorage final : public PkceVerifierStore
{
public:
    explicit SecurePkceStorage(std::shared_ptr<PlatformAccountStore> store);

    QCoro::Task<std::optional<QString>> getItem(QString key) override;
    QCoro::Task<> setItem(QString key, QString value) override;
    QCoro::Task<> removeItem(QString key) override;

private:
    std::shared_ptr<PlatformAccountStore> m_store;
};

} // namespace korvik::account
