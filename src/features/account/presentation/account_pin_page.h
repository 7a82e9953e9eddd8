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
class AccountPasswordField;
class AccountPinService;

// "Nalog / Bezbednost": sets, changes and removes the PIN of the user signed in when the
// page opened; each change is proved with the account password first.
class AccountPinPage : public QWidget
{
    Q_OBJECT

public:
    explicit AccountPinPage(std::shared_ptr<AccountAccess> access, QWidget *parent = nullptr);
    ~AccountPinPage() override;

    bool hasPin() const { return m_hasPin; }
    bool isBusy() const { return m_busy; }
    QString message() const { return m_message; }

    QCoro::Task<> save();
    QCoro::Task<> remove();

private:
    QCoro::Task<> load();
    QCoro::Task<> change(bool removing);
    void refresh();
    void setMessage(const QString &message);

    std::shared_ptr<AccountAccess> m_access;
    QString m_user;
    std::shared_ptr<AccountPinService> m_pins;
    forms::Form *m_form;
    AccountPasswordField *m_current;
    AccountPasswordField *m_pin;
    AccountPasswordField *m_confirm;
    QPushButton *m_save;
    QPushButton *m_remove;
    forms::ActionFeedbackMessage *m_messageView;
    bool m_busy = false;
    bool m_hasPin = false;
    QString m_message;
};

// Offers a PIN once after a sign-in ("Podesite PIN"), after its first frame: only while the
// prompt's user is signed in, has no PIN and has not answered it on this computer. It takes
// no room of its own.
class AccountPinPrompt : public QWidget
{
    Q_OBJECT

public:
    explicit AccountPinPrompt(std::shared_ptr<AccountAccess> access, QWidget *parent = nullptr);

    bool wasShown() const { return m_shown; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> run();

    std::shared_ptr<AccountAccess> m_access;
    QString m_user;
    bool m_started = false;
    bool m_shown = false;
};

// The entry "Nalog / Bezbednost" as a list row (the settings hub's account card): nothing
// while nobody is signed in; otherwise it pushes the PIN page for the account state onto
// the nearest page stack. It reads the account state when it is first shown.
class AccountPinEntry : public QWidget
{
    Q_OBJECT

public:
    static QString title() { return QStringLiteral("Nalog / Bezbednost"); }

    explicit AccountPinEntry(QWidget *parent = nullptr);
    void activate();

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::shared_ptr<AccountAccess> m_access;
    QWidget *m_row;
    bool m_read = false;
};

} // namespace korvik::account
