#pragma once

#include "core/errors/errors.h"

#include <QLatin1StringView>

namespace korvik::account {

// The short codes of AccountFailure. The screens turn them into Serbian text; the code
// itself never reaches a screen.
namespace failure {
inline constexpr QLatin1StringView network("NETWORK");
inline constexpr QLatin1StringView authRequired("AUTH_REQUIRED");
inline constexpr QLatin1StringView authCheckUnavailable("AUTH_CHECK_UNAVAILABLE");
inline constexpr QLatin1StringView currentPasswordInvalid("CURRENT_PASSWORD_INVALID");
inline constexpr QLatin1StringView passwordChangeFailed("PASSWORD_CHANGE_FAILED");
inline constexpr QLatin1StringView weakPassword("WEAK_PASSWORD");
inline constexpr QLatin1StringView samePassword("SAME_PASSWORD");
inline constexpr QLatin1StringView passwordReauthRequired("PASSWORD_REAUTH_REQUIRED");
inline constexpr QLatin1StringView profileRequired("PROFILE_REQUIRED");
inline constexpr QLatin1StringView pinPasswordRequired("PIN_PASSWORD_REQUIRED");
inline constexpr QLatin1StringView pinInvalid("PIN_INVALID");
inline constexpr QLatin1StringView pinLocked("PIN_LOCKED");
inline constexpr QLatin1StringView pinBusy("PIN_BUSY");
inline constexpr QLatin1StringView pinFormat("PIN_FORMAT");
// The service refused more sign-in attempts for now (its rate limit); not a network failure.
inline constexpr QLatin1StringView tooManyAttempts("TOO_MANY_ATTEMPTS");
} // namespace failure

// The account feature's failure: a short code such as "NETWORK" or "AUTH_REQUIRED". Its
// message, "Account: " + code, is technical: a screen maps the code to its own text, and
// userFacingText() gives the fallback for it.
class AccountFailure : public Error
{
public:
    explicit AccountFailure(QLatin1StringView code, std::source_location where = std::source_location::current());

    const QString &code() const noexcept { return m_code; }
    QString kind() const override;

private:
    QString m_code;
};

} // namespace korvik::account
