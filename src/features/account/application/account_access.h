#pragma once

#include "features/account/application/account_backend.h"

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

class PlatformAccountStore;

enum class AccountAccessState { checking, authRequired, online };

// "checking", "authRequired", "online": the names diagnostics record.
QString accountAccessStateName(AccountAccessState state);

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

    // `store`: the account store of the namespace, over which the account screens build
    // their PIN service and from which sign-out removes the session entries.
    AccountAccess(std::shared_ptr<AccountBackend> backend, std::shared_ptr<PlatformAccountStore> store,
                  diagnostics::NavigationDiagnostics &diagnostics, ForgetUser forgetUser, QObject *parent = nullptr);
    ~AccountAccess() override;

    AccountBackend &backend() const { return *m_backend; }
    // The same backend, for work that must keep it alive (a PIN unlock, an account page).
    const std::shared_ptr<AccountBackend> &sharedBackend() const { return m_backend; }
    // What the composition root handed in to forget a user outside the account state (the
    // desktop agent's forgetUser); forgetting a remembered account calls it too. May be empty.
    const ForgetUser &forgetUser() const { return m_forgetUser; }
    const std::shared_ptr<PlatformAccountStore> &store() const { return m_store; }
    const std::optional<QString> &userId() const { return m_userId; }
    const std::optional<QString> &displayName() const { return m_displayName; }
    AccountAccessState state() const { return m_state; }
    // The first word of the display name; absent for a blank name.
    std::optional<QString> firstName() const;

    // Follows the backend's users and binds the current one.
    void start();
    // Signs out locally first (listeners leave the workspace), deletes the stored session
    // entries (legacy, the user's own, the active user), then signs out at the backend
    // within its time limit. The first failure is reported (the backend's before a
    // deletion's); the local state is cleared regardless. The account stays remembered:
    // known accounts, PIN records and prompt markers are kept.
    QCoro::Task<> signOut();
    void dispose();

Q_SIGNALS:
    void changed();

private:
    void onUserEvent(const QString &userId);
    void bind(const QString &userId);
    void setState(AccountAccessState next);

    std::shared_ptr<AccountBackend> m_backend;
    std::shared_ptr<PlatformAccountStore> m_store;
    diagnostics::NavigationDiagnostics &m_diagnostics;
    ForgetUser m_forgetUser;
    std::optional<QString> m_userId;
    std::optional<QString> m_displayName;
    AccountAccessState m_state = AccountAccessState::checking;
    bool m_signingOut = false;
    bool m_disposed = false;
};

} // namespace korvik::account
