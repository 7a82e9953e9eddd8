#pragma once

#include "core/json/json.h"

#include <QString>

#include <optional>

namespace korvik::account {

// The user of a session as the hosted backend answers it: only the fields the program reads.
struct AuthUser
{
    QString id;
    QString email; // empty: none
    bool emailConfirmed = false;
    QString emailConfirmedAt;         // as answered; empty: not confirmed
    std::optional<QString> firstName; // "user_metadata"."first_name" when it is a text
    std::optional<QString> lastName;

    // Throws FormatError unless `value` is an object with a non-empty text "id".
    static AuthUser fromJson(const Json &value);
};

// A session of the hosted backend: its tokens, its end and its user. Only the members the
// program reads are kept, never the answer as it came (a server's answer may carry anything,
// and copying or writing a value recurses per level): the session text stored in the
// credential store is written from them, with "expires_at" filled in. The text holds the
// tokens: it is never logged.
class AuthSession
{
public:
    // Throws FormatError unless `value` is an object with a text "access_token" and a
    // "user" that AuthUser accepts. A missing "expires_at" is computed from "expires_in"
    // and `nowSeconds`.
    static AuthSession fromJson(const Json &value, qint64 nowSeconds);
    // The same from a stored session text; text that is not JSON fails with FormatError.
    static AuthSession parse(const QString &text, qint64 nowSeconds);

    const QString &accessToken() const { return m_accessToken; }
    const QString &refreshToken() const { return m_refreshToken; } // empty: none
    // Seconds since the epoch; absent when the backend gave no end.
    std::optional<qint64> expiresAt() const { return m_expiresAt; }
    const AuthUser &user() const { return m_user; }
    // {"access_token", "token_type", "expires_in", "expires_at", "refresh_token", "user": {"id",
    // "email", "email_confirmed_at", "user_metadata": {"first_name", "last_name"}}}, each
    // member only when the session has it.
    QString toText() const;

    // Expired, or ending within `marginSeconds`; a session without an end never expires.
    bool isExpired(qint64 nowSeconds, qint64 marginSeconds) const;
    // The same session with another user (after a user update); throws FormatError as
    // AuthUser::fromJson does.
    AuthSession withUser(const Json &user) const;

private:
    AuthSession() = default;

    QString m_accessToken;
    QString m_refreshToken;
    std::optional<qint64> m_expiresAt;
    AuthUser m_user;
    QString m_tokenType;               // empty: none
    std::optional<qint64> m_expiresIn; // as answered
};

// The session user of a stored session text: its "user"."id" when that is a non-empty
// text; absent for text that is not JSON or has no such user.
std::optional<QString> sessionUserOf(const QString &text);
// Its "user"."email" when that is a non-empty text.
std::optional<QString> sessionEmailOf(const QString &text);

} // namespace korvik::account
