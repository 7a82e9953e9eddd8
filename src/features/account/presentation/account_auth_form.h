#pragma once

#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace korvik::forms {
class ActionFeedbackMessage;
class Form;
class FormField;
} // namespace korvik::forms

namespace korvik::account {

class AccountBackend;
class AccountPasswordField;

// The one form for signing in with e-mail and password, creating an account and asking for
// a password-reset e-mail. One operation at a time; `busyChanged` tells the chooser around
// it when one starts (true) and ends (false). A sign-up at a backend that confirms the
// address at once leaves the user signed in, and then goes on as a sign-in does.
class AccountAuthForm : public QWidget
{
    Q_OBJECT

public:
    enum class Mode { login, registration, pendingEmailConfirmation };

    static QString loginFailureText();
    static QString registrationFailureText();
    static QString resetFailureText();
    static QString networkFailureText();

    AccountAuthForm(std::shared_ptr<AccountBackend> backend, QString initialEmail, std::function<void()> afterSignIn,
                    std::function<void(bool busy)> busyChanged, QWidget *parent = nullptr);
    ~AccountAuthForm() override;

    Mode mode() const { return m_mode; }
    bool isBusy() const { return m_busy; }
    QString message() const { return m_message; }
    // Takes no input (the chooser is busy), on top of its own busy state.
    void setBlocked(bool blocked);

    // The field the keyboard starts in: the first one, or the password once the e-mail is in.
    QWidget *firstField() const;

    QCoro::Task<> submit();
    QCoro::Task<> resetPassword();
    void switchMode(Mode mode);

private:
    using Action = std::function<QCoro::Task<>()>;
    QCoro::Task<> run(Action action, QString failureText, std::function<void()> success);
    void rebuild();
    void refresh();
    void clearPasswords();

    std::shared_ptr<AccountBackend> m_backend;
    std::function<void()> m_afterSignIn;
    std::function<void(bool)> m_busyChanged;
    Mode m_mode = Mode::login;
    bool m_busy = false;
    bool m_blocked = false;
    bool m_resetSent = false;
    QString m_message;
    // Kept across the mode's views; the password fields start empty in each.
    QString m_email;
    QString m_firstName;
    QString m_lastName;

    QVBoxLayout *m_layout;
    QPointer<QWidget> m_content;
    forms::Form *m_form = nullptr;
    forms::FormField *m_emailField = nullptr;
    QLineEdit *m_emailInput = nullptr;
    QLineEdit *m_firstInput = nullptr;
    QLineEdit *m_lastInput = nullptr;
    AccountPasswordField *m_password = nullptr;
    AccountPasswordField *m_repeat = nullptr;
    forms::ActionFeedbackMessage *m_messageView = nullptr;
    QWidget *m_resetHints = nullptr;
};

} // namespace korvik::account
