#pragma once

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace korvik::account {

// What the account state and the account screens use of the hosted backend: the signed-in
// user and the stream of users (userChanged), and the authentication operations. Every
// failure is an AccountFailure with its code, or passes unchanged when it is none of the
// mapped kinds. SupabaseAccountBackend is the program's; tests give fakes.
class AccountBackend : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~AccountBackend() override;

    // Empty when nobody is signed in.
    virtual QString currentUserId() const = 0;
    // The "first_name" and "last_name" of the current user's sign-up data, when they are text.
    virtual std::optional<QString> firstName() const = 0;
    virtual std::optional<QString> lastName() const = 0;
    // The first and last name joined; empty without either.
    QString displayName() const;

    // The e-mail address is trimmed; passwords go exactly as typed.
    virtual QCoro::Task<> signIn(QString email, QString password) = 0;
    virtual QCoro::Task<> signUpWithProfile(QString email, QString password, QString firstName, QString lastName) = 0;
    virtual QCoro::Task<> resetPassword(QString email) = 0;
    virtual QCoro::Task<> changePassword(QString currentPassword, QString newPassword) = 0;
    virtual QCoro::Task<> reauthenticate(QString password) = 0;
    // Makes the stored session of `userId` the current one (after a PIN unlock).
    virtual QCoro::Task<> restoreAccountSession(QString userId, QString sessionText) = 0;
    virtual QCoro::Task<> signOut() = 0;

Q_SIGNALS:
    // One event of the users stream: the session user after an authentication event
    // (empty: none).
    void userChanged(const QString &userId);
};

} // namespace korvik::account
