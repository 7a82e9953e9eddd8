#pragma once

#include "features/account/application/account_access.h"

namespace korvik::account {

// STAND-IN for the hosted-backend client until the account backend exists: it knows one
// local account, signs it in when the chooser picks it and signs it out locally. Nothing
// leaves the machine.
class LocalAccountBackend final : public AccountBackend
{
    Q_OBJECT

public:
    // The one local account: a fixed id in the backend's user-id form, so that its
    // workspace folder and binding look exactly like those of a real account.
    static QString localUserId();
    static QString localDisplayName();
    static QString localEmail();

    using AccountBackend::AccountBackend;

    QString currentUserId() const override { return m_userId; }
    QString displayName() const override;
    QCoro::Task<> signOut() override;

    void signInLocalAccount();

private:
    QString m_userId;
};

} // namespace korvik::account
