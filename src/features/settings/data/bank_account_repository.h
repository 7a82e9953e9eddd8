#pragma once

#include "core/database/app_database.h"
#include "core/database/rows/bank_account.h"
#include "core/time/date_time.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace korvik::platform {
class Clock;
}

namespace korvik::settings {

// What the bank-account dialog gives for an account to add or change.
struct BankAccountInput
{
    QString label{};
    QString accountNumber{};
    std::optional<QString> currency{};
    std::optional<QString> iban{};
    std::optional<QString> swiftBic{};
    std::optional<QString> bankName{};
    // Make this account the company's default. Never clears the flag: another account
    // becomes the default through setDefault or its own write.
    bool makeDefault = false;
};

// The company's bank accounts: the only writer of `bank_accounts` in normal use. Keeps one
// default per company (the first account becomes it; a new default clears the old one first,
// in the same transaction) and mirrors the default's number into `companies.bank_account`.
// Refusals are ArgumentErrors whose message is the user text.
class BankAccountRepository
{
public:
    explicit BankAccountRepository(std::shared_ptr<database::AppDatabase> database,
                                   std::shared_ptr<const platform::Clock> clock = nullptr);

    // Every account, the default first, then by id; again after every change of the rows.
    database::WatchSubscription watchAll(QObject *context, std::function<void(QList<database::BankAccount>)> onValue,
                                         std::function<void(std::exception_ptr)> onError = {}) const;

    // Adds an account to the company (ensured by the single-row rule) and returns it.
    QCoro::Task<database::BankAccount> add(BankAccountInput input);
    QCoro::Task<database::BankAccount> update(qint64 id, BankAccountInput input);
    // Deleting the default makes the remaining account with the lowest id the default;
    // deleting the last one leaves `companies.bank_account` NULL.
    QCoro::Task<> remove(qint64 id);
    QCoro::Task<> setDefault(qint64 id);
    // The first-run field "Broj računa za uplatu": the account with this trimmed number
    // becomes the default; without one the default account takes the number; without a
    // default, "Glavni račun" in the company's currency is added as the default. A blank
    // number is refused. Returns the default account as stored.
    QCoro::Task<database::BankAccount> setDefaultAccountNumber(QString accountNumber);

    // The legacy single-account column and the accounts brought in step (see README.md).
    QCoro::Task<> ensureLegacyAccount(std::optional<qint64> companyId = std::nullopt);
    // After ensureLegacyAccount: the company's account with exactly this trimmed number.
    QCoro::Task<std::optional<database::BankAccount>> findByAccountNumber(QString accountNumber);
    // The number for a repeated invoice: the account with the stored number, else the
    // default, else the only account, else none.
    QCoro::Task<std::optional<QString>> resolveForRepeat(qint64 companyId, std::optional<QString> storedNumber);
    static std::optional<QString> resolveForRepeat(database::Session &session, qint64 companyId,
                                                   const std::optional<QString> &storedNumber);

    // The same rule inside a running transaction, for the other writers of the company row.
    static void ensureLegacyAccountIn(database::Session &session, std::optional<qint64> companyId, DateTime now);

private:
    DateTime now() const;

    std::shared_ptr<database::AppDatabase> m_database;
    std::shared_ptr<const platform::Clock> m_clock;
};

} // namespace korvik::settings
