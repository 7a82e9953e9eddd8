#pragma once

#include "core/database/rows/bank_account.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class QWidget;

namespace korvik::app::providers {
class ProviderContainer;
}

namespace korvik::settings {

struct BankAccountInput;

// The fields the dialog was confirmed with, or absent when it was cancelled.
QCoro::Task<std::optional<BankAccountInput>>
showBankAccountDialog(QWidget *context, std::optional<database::BankAccount> account, QString initialCurrency);

// Shows the bank-account dialog for a new account (none given) or for `account`; on
// confirmation adds or updates it, refreshes the invoice settings and gives the stored account
// read back by its number. A refusal of the repository (a blank label or number, a number
// another account has) is an error notice with its own text, any other failure
// "Promena bankovnog računa nije uspela."; both give absent, and so does cancelling.
QCoro::Task<std::optional<database::BankAccount>>
editBankAccount(QWidget *context, app::providers::ProviderContainer &container,
                std::optional<database::BankAccount> account = std::nullopt,
                QString initialCurrency = QStringLiteral("RSD"));

} // namespace korvik::settings
