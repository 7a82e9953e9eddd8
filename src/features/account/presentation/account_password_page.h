#pragma once

#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <memory>

class QPushButton;

namespace korvik::forms {
class ActionFeedbackMessage;
class Form;
} // namespace korvik::forms

namespace korvik::account {

class AccountAccess;
class AccountBackend;
class AccountPasswordField;

// The password change: the current password, the new one and its confirmation. The backend
// signs in again with the current password before it sets the new one.
class AccountPasswordForm : public QWidget
{
    Q_OBJECT

public:
    static QString successText() { return QStringLiteral("Lozinka je uspešno promenjena."); }
    // The user's text for a failure of the change, by its AccountFailure code.
    static QString failureText(std::exception_ptr failure);

    explicit AccountPasswordForm(std::shared_ptr<AccountBackend> backend, QWidget *parent = nullptr);
    ~AccountPasswordForm() override;

    bool isBusy() const { return m_busy; }
    QString message() const { return m_message; }
    QCoro::Task<> submit();

private:
    void refresh();

    std::shared_ptr<AccountBackend> m_backend;
    forms::Form *m_form;
    AccountPasswordField *m_current;
    AccountPasswordField *m_new;
    AccountPasswordField *m_confirm;
    QPushButton *m_submit;
    forms::ActionFeedbackMessage *m_messageView;
    bool m_busy = false;
    QString m_message;
};

// "Promeni lozinku" as a page of its own.
class AccountPasswordPage : public QWidget
{
    Q_OBJECT

public:
    explicit AccountPasswordPage(std::shared_ptr<AccountBackend> backend, QWidget *parent = nullptr);
    AccountPasswordForm *form() const { return m_form; }

private:
    AccountPasswordForm *m_form;
};

// The entry "Promeni lozinku" as a list row (the settings hub's account card): nothing while
// the account state is missing or nobody is signed in, following every change of it;
// otherwise it pushes the password page onto the nearest page stack.
class AccountPasswordEntry : public QWidget
{
    Q_OBJECT

public:
    static QString title() { return QStringLiteral("Promeni lozinku"); }

    explicit AccountPasswordEntry(QWidget *parent = nullptr);
    void activate();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void follow(std::shared_ptr<AccountAccess> access);
    void refresh();

    std::shared_ptr<AccountAccess> m_access;
    QWidget *m_row;
    bool m_listening = false;
};

} // namespace korvik::account
