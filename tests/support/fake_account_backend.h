#pragma once

#include "app/providers/provider_base.h"
#include "features/account/application/account_backend.h"

#include <QStringList>

#include <memory>

namespace korvik::account {
class PlatformAccountStore;
}

namespace korvik::testsupport {

// The hosted backend as the account state sees it, without a server: every sign-in, sign-up
// or restore signs in (the local account, or the restored user) and reports the event, and
// sign-out reports nobody. Each call is recorded in `calls`. Link korvik_testsupport_account.
class FakeAccountBackend final : public account::AccountBackend
{
    Q_OBJECT

public:
    // The id the fake gives the account it signs in, in the backend's user-id form.
    static QString localUserId();

    QString user;
    std::optional<QString> first;
    std::optional<QString> last;
    bool failSignOut = false; // sign-out then fails with "NETWORK" after signing out here
    int refusedSignIns = 0;   // the next so many sign-ins fail with "AUTH_REQUIRED"
    bool offline = false;     // every operation but sign-out fails with "NETWORK"
    QStringList calls;

    QString currentUserId() const override { return user; }
    std::optional<QString> firstName() const override { return first; }
    std::optional<QString> lastName() const override { return last; }

    QCoro::Task<> signIn(QString email, QString password) override;
    QCoro::Task<> signUpWithProfile(QString email, QString password, QString firstName, QString lastName) override;
    QCoro::Task<> resetPassword(QString email) override;
    QCoro::Task<> changePassword(QString currentPassword, QString newPassword) override;
    QCoro::Task<> reauthenticate(QString password) override;
    QCoro::Task<> restoreAccountSession(QString userId, QString sessionText) override;
    QCoro::Task<> signOut() override;

    // Signs `userId` in at once, as an authentication event of the client would.
    void signInAs(const QString &userId);
};

// An account store of the namespace over a fresh in-memory credential store.
std::shared_ptr<account::PlatformAccountStore>
memoryAccountStore(const QString &keyNamespace = QStringLiteral("trevapp.account.production.0123456789abcdef"));

// accountAccessProvider as the root container builds it, over `backend` and an in-memory
// store in place of the hosted backend and the keyring: the state is made with the
// container's forgetUserProvider, started and disposed with the provider.
app::providers::Override fakeAccountAccessOverride(std::shared_ptr<FakeAccountBackend> backend);

} // namespace korvik::testsupport
