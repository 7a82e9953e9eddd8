#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace korvik::account {

// Where the hosted-backend client keeps its session between runs. It asks for the session
// to restore when it starts and persists every session it gets; the texts hold tokens.
class AuthSessionStore
{
public:
    virtual ~AuthSessionStore();
    virtual QCoro::Task<> initialize() = 0;
    virtual QCoro::Task<bool> hasAccessToken() = 0;
    // The session text to restore, or absent.
    virtual QCoro::Task<std::optional<QString>> accessToken() = 0;
    virtual QCoro::Task<> persistSession(QString sessionText) = 0;
    virtual QCoro::Task<> removePersistedSession() = 0;
};

// Where the client keeps the PKCE code verifier of a sign-up or reset in progress.
class PkceVerifierStore
{
public:
    virtual ~PkceVerifierStore();
    virtual QCoro::Task<std::optional<QString>> getItem(QString key) = 0;
    virtual QCoro::Task<> setItem(QString key, QString value) = 0;
    virtual QCoro::Task<> removeItem(QString key) = 0;
};

} // namespace korvik::account
