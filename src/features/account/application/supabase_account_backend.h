#pragma once

#include "features/account/application/account_backend.h"

#include <QDeadlineTimer>

#include <chrono>
#include <functional>
#include <memory>

namespace korvik::account {

class AuthClient;

// The program's one door to the hosted backend's authentication: it runs each operation on
// the shared client within 12 seconds (both steps of a password change together) and turns
// every failure into an AccountFailure code. It keeps no state besides the client and the
// address of the password-reset page.
class SupabaseAccountBackend final : public AccountBackend
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds operationLimit{12000};
    // Names at most this long (in characters) are sent at sign-up.
    static constexpr qsizetype maxNameLength = 60;

    SupabaseAccountBackend(std::shared_ptr<AuthClient> client, QString resetRedirectUrl, QObject *parent = nullptr);
    ~SupabaseAccountBackend() override;

    QString currentUserId() const override;
    std::optional<QString> firstName() const override;
    std::optional<QString> lastName() const override;

    QCoro::Task<> signIn(QString email, QString password) override;
    // Both names trimmed, each 1 to 60 characters; otherwise PROFILE_REQUIRED before
    // anything is sent.
    QCoro::Task<> signUpWithProfile(QString email, QString password, QString firstName, QString lastName) override;
    QCoro::Task<> resetPassword(QString email) override;
    // Signs in again with the current password, then updates the password.
    QCoro::Task<> changePassword(QString currentPassword, QString newPassword) override;
    QCoro::Task<> reauthenticate(QString password) override;
    // Offline (the service cannot be reached), the stored session is taken as it is.
    QCoro::Task<> restoreAccountSession(QString userId, QString sessionText) override;
    QCoro::Task<> signOut() override;

    AuthClient &client() const { return *m_client; }

private:
    using Body = std::function<QCoro::Task<>(QDeadlineTimer)>;
    // The one wrapper of every operation: the time limit and the failure codes. `validation`:
    // the session codes that mean "gone" give AUTH_REQUIRED, every other authentication
    // error AUTH_CHECK_UNAVAILABLE (else all give AUTH_REQUIRED).
    static QCoro::Task<> request(bool validation, Body body);

    std::shared_ptr<AuthClient> m_client;
    QString m_resetRedirectUrl;
};

} // namespace korvik::account
