#pragma once

#include <QLatin1StringView>
#include <QString>

// The names of the account's entries in the credential store, relative to the account
// namespace (PlatformAccountStore adds it). They are a stored format: another build reads
// the same entries, so none may change.
namespace korvik::account::keys {

// The installation id (36 characters, RFC 4122 version 4).
inline constexpr QLatin1StringView installation("installation");
// One session for the whole installation, written by older builds; start-up takes it over.
inline constexpr QLatin1StringView legacySession("session");
// The user id of the last persisted session.
inline constexpr QLatin1StringView activeUser("active-user");
// JSON object: remembered user id -> e-mail address.
inline constexpr QLatin1StringView knownAccounts("known-accounts");
// The user id recorded as the owner of the installation's workspace (read only).
inline constexpr QLatin1StringView workspaceOwner("workspace-owner");
// The PKCE code verifier of a sign-up or reset in progress.
inline constexpr QLatin1StringView pkceVerifier("pkce.supabase.auth.token-code-verifier");

inline QString session(const QString &userId)
{
    return QStringLiteral("session.") + userId;
}
inline QString pin(const QString &userId)
{
    return QStringLiteral("pin.") + userId;
}
inline QString pinPrompt(const QString &userId)
{
    return QStringLiteral("pin-prompt.") + userId;
}

} // namespace korvik::account::keys
