#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace korvik::platform {
class Clock;
}

namespace korvik::account {

class AccountBackend;
class PlatformAccountStore;

// PBKDF2-HMAC-SHA256 of the PIN's bytes with the salt: 32 bytes. Slow on purpose; never on
// the UI thread.
QByteArray derivePinKey(const QByteArray &pin, const QByteArray &salt, int iterations);

// The local PIN of remembered accounts, kept as a salted slow derivation in the account
// store ("pin." + user id), with the count of wrong entries and a 15-minute lock after five
// of them; also the remembered accounts and forgetting one. A PIN is valid only on the
// installation where it was set. One check runs at a time per service object: the screens
// make one service per dialog or page.
class AccountPinService
{
public:
    static constexpr int iterations = 600000;
    static constexpr int lockAfterFailures = 5;
    static constexpr qint64 lockSeconds = 900;

    // (PIN bytes, salt) -> key; derivePinKey with `iterations` when empty. It runs on a
    // worker thread.
    using Derivation = std::function<QByteArray(QByteArray pin, QByteArray salt)>;

    AccountPinService(std::shared_ptr<PlatformAccountStore> store, std::shared_ptr<const platform::Clock> clock = {},
                      Derivation derivation = {});
    ~AccountPinService();

    // A new record with a fresh salt (its failures and lock gone) and the prompt marked
    // done. Fails with PIN_FORMAT unless the PIN is 4 to 6 ASCII digits.
    QCoro::Task<> setPin(QString userId, QString pin);
    // False without a record, for a record of another installation (nothing counted) and
    // for a wrong PIN. Fails with PIN_LOCKED during a lock (nothing derived or written) and
    // PIN_BUSY while another check of this service runs.
    QCoro::Task<bool> verifyPin(QString userId, QString pin);
    // Verifies the PIN (PIN_INVALID when it does not match), then restores the user's stored
    // session through the backend (PIN_PASSWORD_REQUIRED when none is stored).
    QCoro::Task<> unlock(QString userId, QString pin, std::shared_ptr<AccountBackend> backend);
    // The prompt marker stays.
    QCoro::Task<> removePin(QString userId);
    QCoro::Task<bool> hasPin(QString userId);
    // User id -> e-mail address, in stored order.
    QCoro::Task<QList<QPair<QString, QString>>> knownAccounts();
    // The session store's forgetAccount over the same store (and its queue).
    QCoro::Task<> forgetAccount(QString userId);

    struct State;

private:
    std::shared_ptr<State> m;
};

} // namespace korvik::account
