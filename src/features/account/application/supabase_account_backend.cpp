/*
 * Runs each account operation as a coroutine on the shared client and reports its failures as
 * account codes. A public method packs its arguments into a body, and request() runs that body
 * under the time limit and passes what it throws through mapped(). Bodies that need a finer code,
 * such as a wrong current password, throw an AccountFailure themselves, which mapped() leaves
 * alone. User changes go the other way, from the client's signal to userChanged.
 */
#include "features/account/application/supabase_account_backend.h"

#include "features/account/application/operation_limit.h"
#include "features/account/data/auth_client.h"
#include "features/account/data/auth_errors.h"
#include "features/account/domain/account_failure.h"

namespace korvik::account {

namespace {

using Client = std::shared_ptr<AuthClient>;

// During a session restore these mean that the session is gone for good; any other
// authentication error means the check could not be made.
bool sessionIsGone(const QString &code)
{
    static const QStringList gone{QStringLiteral("refresh_token_not_found"),
                                  QStringLiteral("refresh_token_already_used"),
                                  QStringLiteral("session_not_found"),
                                  QStringLiteral("session_expired"),
                                  QStringLiteral("user_banned"),
                                  QStringLiteral("user_not_found")};
    return gone.contains(code);
}

// Tested ahead of the other codes wherever it is used, so that throttling is not reported as a
// wrong password or a lost session.
bool overRateLimit(const AuthApiError &error)
{
    return error.code() == QLatin1StringView("over_request_rate_limit");
}

// Rethrows the stored exception only to sort it by type, and returns the replacement instead of
// throwing it. An AccountFailure from a body matches none of the named types and comes back
// unchanged.
std::exception_ptr mapped(std::exception_ptr caught, bool validation)
{
    try {
        std::rethrow_exception(caught);
    } catch (const TimeoutError &) {
        return std::make_exception_ptr(AccountFailure(failure::network));
    } catch (const AuthRetryableFetchError &) {
        return std::make_exception_ptr(AccountFailure(failure::network));
    } catch (const AuthApiError &error) {
        if (overRateLimit(error))
            return std::make_exception_ptr(AccountFailure(failure::tooManyAttempts));
        // Outside a restore any remaining code gives authRequired. In a restore "session_expired"
        // still does, but a code missing from the list gives authCheckUnavailable, so a failed
        // check is not taken for a lost session.
        const bool required = !validation || sessionIsGone(error.code());
        return std::make_exception_ptr(
            AccountFailure(required ? failure::authRequired : failure::authCheckUnavailable));
    } catch (...) {
        return caught;
    }
}

// Counts code points, not UTF-16 units: an emoji stored as a surrogate pair has size() 2 but
// counts as 1 here.
qsizetype characterCount(const QString &text)
{
    return text.toUcs4().size();
}

QCoro::Task<> signInBody(Client client, QString email, QString password, QDeadlineTimer deadline)
{
    co_await client->signInWithPassword(std::move(email), std::move(password), deadline);
}

QCoro::Task<> signUpBody(Client client, QString email, QString password, QString firstName, QString lastName,
                         QDeadlineTimer deadline)
{
    for (const QString &name : {firstName, lastName}) {
        // The names arrive trimmed, so one made of spaces is empty and refused. 60 characters
        // pass, 61 do not.
        if (name.isEmpty() || characterCount(name) > SupabaseAccountBackend::maxNameLength)
            throw AccountFailure(failure::profileRequired);
    }
    Json data = {{"first_name", json::toUtf8(firstName)}, {"last_name", json::toUtf8(lastName)}};
    co_await client->signUp(std::move(email), std::move(password), std::move(data), deadline);
}

QCoro::Task<> resetBody(Client client, QString email, QString redirectTo, QDeadlineTimer deadline)
{
    co_await client->resetPasswordForEmail(std::move(email), std::move(redirectTo), deadline);
}

QLatin1StringView updateFailureCode(const QString &code)
{
    if (code == QLatin1StringView("weak_password"))
        return failure::weakPassword;
    if (code == QLatin1StringView("same_password"))
        return failure::samePassword;
    if (code == QLatin1StringView("reauthentication_needed") || code == QLatin1StringView("reauthentication_not_valid"))
        return failure::passwordReauthRequired;
    // Any code not listed above ends here, so an unfamiliar answer still tells the user that the
    // change failed.
    return failure::passwordChangeFailed;
}

QCoro::Task<> changePasswordBody(Client client, QString current, QString next, QDeadlineTimer deadline)
{
    const std::optional<AuthSession> &session = client->currentSession();
    if (!session || session->user().email.isEmpty())
        throw AccountFailure(failure::authRequired);
    // Copied out before the first co_await: `session` refers to the client's own state, which the
    // sign-in below can replace.
    const QString userId = session->user().id;
    const QString email = session->user().email;
    std::optional<AuthSession> again;
    try {
        // Proves that the user knows the current password. It is copied, not moved, because
        // updatePassword() needs it again.
        again = co_await client->signInWithPassword(email, current, deadline);
    } catch (const AuthApiError &error) {
        if (overRateLimit(error))
            throw AccountFailure(failure::tooManyAttempts);
        // Decided here because mapped() would turn a wrong password into authRequired.
        throw AccountFailure(error.code() == QLatin1StringView("invalid_credentials") ? failure::currentPasswordInvalid
                                                                                      : failure::passwordChangeFailed);
    }
    // The account could have changed during the wait. Both the session just received and the
    // client's current user must still be the one the change began with, or the new password could
    // go to another account.
    if (again->user().id != userId || client->currentUserId() != userId)
        throw AccountFailure(failure::authRequired);
    try {
        // Uses the same deadline as the sign-in: if that took 9 of the 12 seconds, 3 are left for
        // the update.
        co_await client->updatePassword(std::move(next), std::move(current), deadline);
    } catch (const AuthApiError &error) {
        throw AccountFailure(updateFailureCode(error.code()));
    }
}

QCoro::Task<> reauthenticateBody(Client client, QString password, QDeadlineTimer deadline)
{
    const std::optional<AuthSession> &session = client->currentSession();
    // An empty password is refused here without a request.
    if (!session || session->user().email.isEmpty() || password.isEmpty())
        throw AccountFailure(failure::authRequired);
    const QString userId = session->user().id;
    const QString email = session->user().email;
    std::optional<AuthSession> again;
    try {
        again = co_await client->signInWithPassword(email, std::move(password), deadline);
    } catch (const AuthApiError &error) {
        if (overRateLimit(error))
            throw AccountFailure(failure::tooManyAttempts);
        throw AccountFailure(error.code() == QLatin1StringView("invalid_credentials") ? failure::currentPasswordInvalid
                                                                                      : failure::authRequired);
    }
    // Stricter than the password change: the address must be confirmed as well as the user being
    // the same.
    if (again->user().id != userId || !again->user().emailConfirmed)
        throw AccountFailure(failure::authRequired);
}

QCoro::Task<> restoreBody(Client client, QString userId, QString text, QDeadlineTimer deadline)
{
    const AuthSession stored = client->readSession(text);
    // A stored session of another user, without a confirmed address or without a refresh token,
    // cannot be restored, so the password is asked for before any request is made.
    if (stored.user().id != userId || !stored.user().emailConfirmed || stored.refreshToken().isEmpty())
        throw AccountFailure(failure::pinPasswordRequired);
    bool offline = false;
    try {
        // An ended session needs new tokens, so only its refresh token is sent; one still running
        // is recovered from its stored text.
        if (client->hasEnded(stored))
            co_await client->refreshSession(stored.refreshToken(), deadline);
        else
            co_await client->recoverSession(text, deadline);
    } catch (const AuthRetryableFetchError &error) {
        // A request that ran out of time is not counted as being offline: it goes on to request()
        // and becomes a network failure.
        if (error.timedOut())
            throw;
        // Only noted here, because C++ does not allow co_await inside a catch block; the stored
        // session is set after it.
        offline = true;
    }
    // Without a connection the user keeps working with the stored session.
    if (offline)
        co_await client->setSession(stored);
    // Checked after all three ways of restoring: finishing without an error is not enough, the
    // client must now hold the user asked for.
    if (client->currentUserId() != userId)
        throw AccountFailure(failure::authRequired);
}

QCoro::Task<> signOutBody(Client client, QDeadlineTimer deadline)
{
    co_await client->signOut(deadline);
}

} // namespace

AccountBackend::~AccountBackend() = default;

QString AccountBackend::displayName() const
{
    // The trim removes the joining space when a part is missing: "Ana" without a last name gives
    // "Ana", and no names at all give an empty string.
    const QString joined = firstName().value_or(QString()) + QLatin1Char(' ') + lastName().value_or(QString());
    return joined.trimmed();
}

SupabaseAccountBackend::SupabaseAccountBackend(std::shared_ptr<AuthClient> client, QString resetRedirectUrl,
                                               QObject *parent)
    : AccountBackend(parent), m_client(std::move(client)), m_resetRedirectUrl(std::move(resetRedirectUrl))
{
    // Uses the member because the `client` parameter has already been moved from. With `this` as
    // context, the connection ends when the backend is destroyed.
    connect(m_client.get(), &AuthClient::authStateChanged, this,
            [this](AuthChangeEvent, const QString &userId) { Q_EMIT userChanged(userId); });
}

SupabaseAccountBackend::~SupabaseAccountBackend() = default;

QString SupabaseAccountBackend::currentUserId() const
{
    return m_client->currentUserId();
}

std::optional<QString> SupabaseAccountBackend::firstName() const
{
    // No session and a session without this name look the same to the caller: both give no value.
    const auto &session = m_client->currentSession();
    return session ? session->user().firstName : std::nullopt;
}

std::optional<QString> SupabaseAccountBackend::lastName() const
{
    const auto &session = m_client->currentSession();
    return session ? session->user().lastName : std::nullopt;
}

QCoro::Task<> SupabaseAccountBackend::request(bool validation, Body body)
{
    std::exception_ptr caught;
    try {
        // On a timeout this throws while the body may still be running, so bodies must own what
        // they use and never refer to this object.
        co_await runWithin(operationLimit, std::move(body));
    } catch (...) {
        caught = std::current_exception();
    }
    if (caught)
        std::rethrow_exception(mapped(caught, validation));
}

QCoro::Task<> SupabaseAccountBackend::signIn(QString email, QString password)
{
    // The email is trimmed but the password is sent as typed, since spaces can belong to it. The
    // lambda holds the client itself, not `this`, so an abandoned request can outlive the backend.
    auto body = [client = m_client, email = email.trimmed(), password](QDeadlineTimer deadline) {
        return signInBody(client, email, password, deadline);
    };
    return request(false, std::move(body));
}

QCoro::Task<> SupabaseAccountBackend::signUpWithProfile(QString email, QString password, QString firstName,
                                                        QString lastName)
{
    auto body = [client = m_client, email = email.trimmed(), password, first = firstName.trimmed(),
                 last = lastName.trimmed()](QDeadlineTimer deadline) {
        return signUpBody(client, email, password, first, last, deadline);
    };
    return request(false, std::move(body));
}

QCoro::Task<> SupabaseAccountBackend::resetPassword(QString email)
{
    // The redirect address is copied out of the member for the same reason.
    auto body = [client = m_client, email = email.trimmed(), redirect = m_resetRedirectUrl](QDeadlineTimer deadline) {
        return resetBody(client, email, redirect, deadline);
    };
    return request(false, std::move(body));
}

QCoro::Task<> SupabaseAccountBackend::changePassword(QString currentPassword, QString newPassword)
{
    auto body = [client = m_client, currentPassword, newPassword](QDeadlineTimer deadline) {
        return changePasswordBody(client, currentPassword, newPassword, deadline);
    };
    return request(false, std::move(body));
}

QCoro::Task<> SupabaseAccountBackend::reauthenticate(QString password)
{
    auto body = [client = m_client, password](QDeadlineTimer deadline) {
        return reauthenticateBody(client, password, deadline);
    };
    return request(false, std::move(body));
}

QCoro::Task<> SupabaseAccountBackend::restoreAccountSession(QString userId, QString sessionText)
{
    auto body = [client = m_client, userId, sessionText](QDeadlineTimer deadline) {
        return restoreBody(client, userId, sessionText, deadline);
    };
    // The one operation that asks for validation, so that a check which could not be made is told
    // apart from a session that is gone.
    return request(true, std::move(body));
}

QCoro::Task<> SupabaseAccountBackend::signOut()
{
    auto body = [client = m_client](QDeadlineTimer deadline) { return signOutBody(client, deadline); };
    return request(false, std::move(body));
}

} // namespace korvik::account
