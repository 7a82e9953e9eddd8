#pragma once

#include <QList>
#include <QPair>
#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QPushButton;
class QVBoxLayout;

namespace korvik::forms {
class ActionFeedbackMessage;
class Form;
} // namespace korvik::forms

namespace korvik::account {

class AccountAccess;
class AccountAuthForm;
class AccountPasswordField;
class AccountPinService;

// The user's text for a failure of an account or PIN operation (by its AccountFailure code;
// "Operacija nije uspela. Pokušajte ponovo." for everything else).
QString pinFailure(std::exception_ptr failure);

// The remembered-accounts chooser through which every sign-in goes: the accounts that signed
// in on this computer (unlocked with their PIN in the PIN dialog, or signed in with the
// password through the form below the list), forgetting one of them, and the form for
// another account. `afterSignIn` runs after a sign-in and may fail; its failure is shown.
class AccountKnownLogin : public QWidget
{
    Q_OBJECT

public:
    AccountKnownLogin(std::shared_ptr<AccountAccess> access, bool developmentHint, QString preselectedUserId,
                      std::function<void()> afterSignIn, QWidget *parent = nullptr);
    ~AccountKnownLogin() override;

    const QList<QPair<QString, QString>> &accounts() const { return m_accounts; }
    const std::optional<QString> &selectedUserId() const { return m_selected; }
    bool selectedHasPin() const { return m_selectedHasPin; }
    bool isBusy() const { return m_busy || m_formBusy; }
    bool isLoaded() const { return m_loaded; }
    QString message() const { return m_message; }
    AccountAuthForm *form() const;

    QCoro::Task<> choose(std::optional<QString> userId);
    QCoro::Task<> forget(QString userId);

private:
    QCoro::Task<> load(QString preselected);
    std::shared_ptr<AccountPinService> pinService();
    void rebuild();
    void refresh();
    void setMessage(const QString &message);

    std::shared_ptr<AccountAccess> m_access;
    std::function<void()> m_afterSignIn;
    std::shared_ptr<AccountPinService> m_pins;
    QList<QPair<QString, QString>> m_accounts;
    std::optional<QString> m_selected;
    bool m_selectedHasPin = false;
    bool m_busy = false;
    bool m_formBusy = false;
    bool m_loaded = false;
    QString m_message;

    QVBoxLayout *m_listSlot;
    QVBoxLayout *m_bottomSlot;
    QPointer<QWidget> m_list;
    QPointer<QWidget> m_pinButtons;
    QPointer<AccountAuthForm> m_authForm;
    // The e-mail the form on screen was made for.
    std::optional<QString> m_formFor;
    bool m_hasForm = false;
    forms::ActionFeedbackMessage *m_messageView;
};

// The PIN dialog of a remembered account: one PIN field and "Prijavi se PIN-om", which
// unlocks the account's stored session; "Prijavi se lozinkom" (or Escape) closes it with
// false. A wrong PIN leaves it open with the PIN still typed.
class AccountPinLoginDialog : public QWidget
{
    Q_OBJECT

public:
    AccountPinLoginDialog(std::shared_ptr<AccountAccess> access, QString userId, std::function<void(bool)> close,
                          QWidget *parent = nullptr);

    QCoro::Task<> unlock();

private:
    void refresh();

    std::shared_ptr<AccountAccess> m_access;
    QString m_userId;
    std::function<void(bool)> m_close;
    forms::Form *m_form;
    AccountPasswordField *m_pin;
    QPushButton *m_password;
    QPushButton *m_unlock;
    bool m_busy = false;
};

} // namespace korvik::account
