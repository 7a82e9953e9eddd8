/*
 * Narrows the bank accounts to those a document can be paid to, then picks one of them. The filter
 * keeps the given order, and the pick needs no currency or company of its own.
 */
#include "features/invoices/domain/invoice_bank_accounts.h"

namespace korvik::invoices {

namespace {

QString normalizedCurrency(const std::optional<QString> &currency)
{
    const QString code = currency.value_or(QString()).trimmed().toUpper();
    return code.isEmpty() ? QStringLiteral("RSD") : code;
}

} // namespace

QList<database::BankAccount> invoiceBankAccounts(const QList<database::BankAccount> &accounts, const QString &currency,
                                                 std::optional<qint64> companyId)
{
    // Unlike an account's currency, a blank wanted currency is not read as "RSD", so it matches no
    // account.
    const QString wanted = currency.trimmed().toUpper();
    QList<database::BankAccount> result;
    for (const database::BankAccount &account : accounts) {
        if (companyId && account.companyId != *companyId)
            continue;
        if (normalizedCurrency(account.currency) != wanted || account.accountNumber.trimmed().isEmpty())
            continue;
        result.append(account);
    }
    return result;
}

std::optional<database::BankAccount> selectInvoiceBankAccount(const QList<database::BankAccount> &accounts,
                                                              const std::optional<QString> &storedNumber)
{
    const QString number = storedNumber.value_or(QString()).trimmed();
    if (!number.isEmpty()) {
        // With duplicate numbers the first account in the list wins.
        for (const database::BankAccount &account : accounts) {
            if (account.accountNumber == number)
                return account;
        }
    }
    // Also reached when a stored number matched nothing, so a lone account is returned even if its
    // number differs.
    if (accounts.size() == 1)
        return accounts.first();
    return std::nullopt;
}

} // namespace korvik::invoices
