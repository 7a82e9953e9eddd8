#pragma once

#include "core/database/rows/bank_account.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace korvik::invoices {

// The accounts a document in the currency may be paid to: of the company (of any company
// when none is given), whose currency, trimmed and upper-cased with none or blank read as
// "RSD", equals the given currency trimmed and upper-cased, and whose number is not blank;
// in the given order.
QList<database::BankAccount> invoiceBankAccounts(const QList<database::BankAccount> &accounts, const QString &currency,
                                                 std::optional<qint64> companyId);

// The account whose number equals the trimmed stored number; else the only account when
// there is exactly one; else none.
std::optional<database::BankAccount> selectInvoiceBankAccount(const QList<database::BankAccount> &accounts,
                                                              const std::optional<QString> &storedNumber);

} // namespace korvik::invoices
