#pragma once

#include "core/json/json.h"
#include "features/account/data/auth_transport.h"
#include "features/account/domain/auth_session.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace korvik::account {

class AuthSessionStore;
class PkceVerifierStore;

enum class AuthChangeEvent { signedIn, signedOut, tokenRefreshed, userUpdated };

struct AuthClientOptions
{
    AuthEndpoint endpoint;
    // Renew the session shortly before it ends, and a session restored at start-up when it
    // has ended.
    bool autoRefreshToken = true;
    // Seconds since the epoch; the system clock when empty.
    std::function<qint64()> nowSeconds;
    // The limit of the renewals the client starts itself.
    std::chrono::milliseconds backgroundLimit{12000};
};

struct SignUpResult
{
    std::optional<AuthSession> session; // absent while the e-mail address awaits confirmation
    AuthUser user;
};

// The hosted backend's authentication client, our own over Qt Network: password sign-in,
// sign-up and password reset with PKCE, user update, session renewal and recovery, sign-out.
// It holds the one current session of the process, persists every session it gets through
// the session store (failures there are only logged) and reports every change as an
// authentication event. Every request takes the deadline of the operation it belongs to.
class AuthClient : public QObject
{
    Q_OBJECT

public:
    AuthClient(AuthClientOptions options, std::shared_ptr<AuthSessionStore> sessions,
               std::shared_ptr<PkceVerifierStore> verifiers, QObject *parent = nullptr);
    ~AuthClient() override;

    // Adopts the session the store gives to restore, then recovers it in the background
    // (renewing it when it has ended); a failure of that recovery is only logged.
    QCoro::Task<> initialize();

    const std::optional<AuthSession> &currentSession() const;
    // The current user's id, or empty.
    QString currentUserId() const;
    // A stored session text as this client reads it (FormatError when it is none).
    AuthSession readSession(const QString &text) const;
    // Whether the session has ended, or ends too soon to be used without renewal.
    bool hasEnded(const AuthSession &session) const;

    QCoro::Task<AuthSession> signInWithPassword(QString email, QString password, QDeadlineTimer deadline);
    QCoro::Task<SignUpResult> signUp(QString email, QString password, Json data, QDeadlineTimer deadline);
    QCoro::Task<> resetPasswordForEmail(QString email, QString redirectTo, QDeadlineTimer deadline);
    // Needs a current session; the current password goes with the new one.
    QCoro::Task<AuthUser> updatePassword(QString password, QString currentPassword, QDeadlineTimer deadline);
    // Renews with the refresh token and adopts the new session. One renewal per token runs
    // at a time; a second call joins it (the service retires a token once it is used). When
    // the service refuses the token of the current session, that session ends here.
    QCoro::Task<AuthSession> refreshSession(QString refreshToken, QDeadlineTimer deadline);
    // Adopts a stored session text, renewing it first when it has ended.
    QCoro::Task<AuthSession> recoverSession(QString sessionText, QDeadlineTimer deadline);
    // Adopts the session without contacting the service.
    QCoro::Task<> setSession(AuthSession session);
    // Ends the session here (removing it from the store), then at the service.
    QCoro::Task<> signOut(QDeadlineTimer deadline);
    // The current user as the service knows it now.
    QCoro::Task<AuthUser> fetchUser(QDeadlineTimer deadline);

    struct State;

Q_SIGNALS:
    // userId: the session user after the event, empty when there is none.
    void authStateChanged(korvik::account::AuthChangeEvent event, const QString &userId);

private:
    friend struct State;
    void scheduleRefresh();
    void retryRefreshLater();
    void cancelRefresh();
    void refreshDue();

    std::shared_ptr<State> m;
    QTimer *m_refreshTimer;
};

} // namespace korvik::account
