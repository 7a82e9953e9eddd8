/*
 * Turns the backend's session JSON into typed values and back into the compact text that is
 * stored. AuthSession::parse leads through fromJson to AuthUser::fromJson, and toText writes the
 * member names those read, so its text can be parsed again. The two functions at the end look up
 * the user in a stored text without building a session, and give absent where parsing the text
 * fails.
 */
#include "features/account/domain/auth_session.h"

#include "core/errors/errors.h"

#include <cmath>

namespace korvik::account {

namespace {

// The pointer leads into `object`, so it holds only while that value lives unchanged. A value that
// is no object gives null, as a missing member does.
const Json *member(const Json &object, const char *name)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

std::optional<QString> textMember(const Json &object, const char *name)
{
    const Json *value = member(object, name);
    return value ? json::toQString(*value) : std::nullopt;
}

std::optional<qint64> secondsMember(const Json &object, const char *name)
{
    const Json *value = member(object, name);
    if (!value)
        return std::nullopt;
    if (const auto whole = json::toInt64(*value))
        return whole;
    if (value->is_number_float()) {
        const double seconds = value->get<double>();
        // Converting a NaN, an infinity or a number beyond the range of qint64 is undefined, so
        // those are refused first. A fraction that gets here is rounded down: 3599.9 gives 3599.
        if (std::isfinite(seconds) && std::abs(seconds) < 1e15)
            return qint64(std::floor(seconds));
    }
    return std::nullopt;
}

// Makes absent out of both a parse error and a value that is no object, so the lookups below need
// no error handling of their own.
std::optional<Json> parsedObject(const QString &text)
{
    try {
        Json value = json::parse(text);
        if (value.is_object())
            return value;
    } catch (const Error &) {
    }
    return std::nullopt;
}

} // namespace

AuthUser AuthUser::fromJson(const Json &value)
{
    AuthUser user;
    user.id = textMember(value, "id").value_or(QString());
    if (user.id.isEmpty())
        throw FormatError(TechnicalText(QStringLiteral("session user without an id")));
    user.email = textMember(value, "email").value_or(QString());
    user.emailConfirmedAt = textMember(value, "email_confirmed_at").value_or(QString());
    // Derived from the time, so toText has to write just the time and the flag comes back when the
    // text is parsed.
    user.emailConfirmed = !user.emailConfirmedAt.isEmpty();
    if (const Json *metadata = member(value, "user_metadata")) {
        user.firstName = textMember(*metadata, "first_name");
        user.lastName = textMember(*metadata, "last_name");
    }
    return user;
}

AuthSession AuthSession::fromJson(const Json &value, qint64 nowSeconds)
{
    AuthSession session;
    const std::optional<QString> access = textMember(value, "access_token");
    const Json *user = member(value, "user");
    // Checks only that a user is present; what it holds is checked by AuthUser::fromJson below. A
    // missing refresh token is accepted and kept as empty.
    if (!access || access->isEmpty() || !user)
        throw FormatError(TechnicalText(QStringLiteral("not a session object")));
    session.m_accessToken = *access;
    session.m_refreshToken = textMember(value, "refresh_token").value_or(QString());
    session.m_user = AuthUser::fromJson(*user);
    session.m_tokenType = textMember(value, "token_type").value_or(QString());
    session.m_expiresIn = secondsMember(value, "expires_in");
    session.m_expiresAt = secondsMember(value, "expires_at");
    // An end given by the backend wins. Otherwise, with nowSeconds 1000 and "expires_in" 3600, the
    // end is 4600. toText stores that result, so parsing the text later keeps 4600 instead of
    // moving the end forward.
    if (!session.m_expiresAt && session.m_expiresIn)
        session.m_expiresAt = nowSeconds + *session.m_expiresIn;
    return session;
}

AuthSession AuthSession::parse(const QString &text, qint64 nowSeconds)
{
    return fromJson(json::parse(text), nowSeconds);
}

QString AuthSession::toText() const
{
    // The id and the access token are written without a test because fromJson refuses a session
    // that lacks them. The other members are left out when empty or absent, which reads back the
    // same way.
    Json user = {{"id", json::toUtf8(m_user.id)}};
    if (!m_user.email.isEmpty())
        user["email"] = json::toUtf8(m_user.email);
    if (!m_user.emailConfirmedAt.isEmpty())
        user["email_confirmed_at"] = json::toUtf8(m_user.emailConfirmedAt);
    Json metadata = Json::object();
    // Tests presence, not content: a name that is present but empty is still written.
    if (m_user.firstName)
        metadata["first_name"] = json::toUtf8(*m_user.firstName);
    if (m_user.lastName)
        metadata["last_name"] = json::toUtf8(*m_user.lastName);
    if (!metadata.empty())
        user["user_metadata"] = std::move(metadata);

    Json session = {{"access_token", json::toUtf8(m_accessToken)}};
    if (!m_tokenType.isEmpty())
        session["token_type"] = json::toUtf8(m_tokenType);
    if (m_expiresIn)
        session["expires_in"] = *m_expiresIn;
    if (m_expiresAt)
        session["expires_at"] = *m_expiresAt;
    if (!m_refreshToken.isEmpty())
        session["refresh_token"] = json::toUtf8(m_refreshToken);
    session["user"] = std::move(user);
    return QString::fromUtf8(json::toCompact(session));
}

bool AuthSession::isExpired(qint64 nowSeconds, qint64 marginSeconds) const
{
    // The bound is inclusive: with an end of 4600 and a margin of 60, the session counts as
    // expired from 4540 on.
    return m_expiresAt && nowSeconds + marginSeconds >= *m_expiresAt;
}

AuthSession AuthSession::withUser(const Json &user) const
{
    // The tokens and the end are carried over by the copy, and this session stays as it is even
    // when the new user is refused.
    AuthSession next = *this;
    next.m_user = AuthUser::fromJson(user);
    return next;
}

std::optional<QString> sessionUserOf(const QString &text)
{
    const std::optional<Json> object = parsedObject(text);
    if (!object)
        return std::nullopt;
    const Json *user = member(*object, "user");
    const std::optional<QString> id = user ? textMember(*user, "id") : std::nullopt;
    return id && !id->isEmpty() ? id : std::nullopt;
}

std::optional<QString> sessionEmailOf(const QString &text)
{
    const std::optional<Json> object = parsedObject(text);
    if (!object)
        return std::nullopt;
    const Json *user = member(*object, "user");
    const std::optional<QString> email = user ? textMember(*user, "email") : std::nullopt;
    return email && !email->isEmpty() ? email : std::nullopt;
}

} // namespace korvik::account
