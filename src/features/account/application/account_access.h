#pragma once

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace korvik::diagnostics {
class NavigationDiagnostics;
}

namespace korvik::account {

enum class AccountAccessState { checking, authRequired, online };

// "checking", "authRequired", "online": the names diagnostics record.
QString accountAccessStateName(AccountAccessState state);

// What the account state needs of the hosted-backend client: its current user and its
// stream of users (userChanged), and sign-out.
class AccountBackend : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~AccountBackend() override;

    // Empty when nobody is signed in.
    virtual QString currentUserId() const = 0;
    virtual QString displayName() const = 0;
    virtual QCoro::Task<> signOut() = 0;

Q_SIGNALS:
    // One event of the users stream: the user now signed in (empty: none).
    void userChanged(const QString &userId);
};

// The account state of the whole process: who is signed in and whether the application may
// be used. Listeners (the root, the account panel) connect to changed(), which fires after
// every state change, a change to the same state included.
class AccountAccess : public QObject
{
    Q_OBJECT

public:
    // Called with the user who signs out, so that what outlives the account state forgets
    // them (the desktop agent's forgetUser, wired by the composition root). Empty: nothing to
    // forget.
    using ForgetUser = std::function<void(const QString &userId)>;

    AccountAccess(std::shared_ptr<AccountBackend> backend, diagnostics::NavigationDiagnostics &diagnostics,
                  ForgetUser forgetUser, QObject *parent = nullptr);
    ~AccountAccess() override;

    AccountBackend &backend() const { return *m_backend; }
    const std::optional<QString> &userId() const { return m_userId; }
    const std::optional<QString> &displayName() const { return m_displayName; }
    AccountAccessState state() const { return m_state; }
    // The first word of the display name; absent for a blank name.
    std::optional<QString> firstName() const;

    // Follows the backend's users and binds the current one.
    void start();
    // Signs out locally first (listeners leave the workspace), then at the backend; the
    // backend's failure is reported to the caller, the local state is cleared regardless.
    QCoro::Task<> signOut();
    void dispose();

Q_SIGNALS:
    void changed();

private:
    void onUserEvent(const QString &userId);
    void bind(const QString &userId);
    void setState(AccountAccessState next);

    std::shared_ptr<AccountBackend> m_backend;
    diagnostics::NavigationDiagnostics &m_diagnostics;
    ForgetUser m_forgetUser;
    std::optional<QString> m_userId;
    std::optional<QString> m_displayName;
    AccountAccessState m_state = AccountAccessState::checking;
    bool m_signingOut = false;
    bool m_disposed = false;
};

} // namespace korvik::account
