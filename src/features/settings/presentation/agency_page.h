#pragma once

#include "core/database/rows/bank_account.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace korvik::settings {

class SefAgencySection;
struct InvoiceSettings;

// The agency's settings: its data (changed in the agency form), its bank accounts (added,
// changed, made the default and deleted through the bank-account dialog) and its SEF
// configuration. The data and the accounts follow their providers, so every change shows at
// once.
class AgencyPage : public QWidget
{
    Q_OBJECT

public:
    explicit AgencyPage(QWidget *parent = nullptr);

    SefAgencySection *sefSection() const { return m_sef; }
    // A change of the bank accounts runs (the dialog included); others wait for it.
    bool isBusy() const { return m_busy; }
    const QList<database::BankAccount> &bankAccounts() const { return m_accounts; }

    QCoro::Task<> editAgency();
    QCoro::Task<> addBankAccount();
    QCoro::Task<> editAccount(database::BankAccount account);
    QCoro::Task<> makeDefault(database::BankAccount account);
    QCoro::Task<> deleteAccount(database::BankAccount account);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildAgencyCard();
    QWidget *buildAccountsCard();
    void showAgency(const InvoiceSettings &settings);
    void showAccounts(const QList<database::BankAccount> &accounts);
    QWidget *accountRow(const database::BankAccount &account);
    // Runs one change of the accounts; a failure is a notice, a refusal with its own text.
    QCoro::Task<> changeAccounts(std::function<QCoro::Task<>()> change);

    bool m_listening = false;
    bool m_busy = false;
    QLabel *m_agencyName = nullptr;
    QLabel *m_agencyDetails = nullptr;
    QVBoxLayout *m_accountRows = nullptr;
    QList<database::BankAccount> m_accounts;
    SefAgencySection *m_sef = nullptr;
};

} // namespace korvik::settings
