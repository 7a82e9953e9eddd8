#pragma once

// STAND-INS for the account screens until the account subsystem builds them: the gate, the
// remembered-accounts chooser (offering the one local account) and the PIN prompt (which
// never asks). They keep the interfaces the root uses.

#include <QWidget>

class QLabel;

#include <functional>
#include <memory>

namespace korvik::account {

class AccountAccess;

// Shows a progress indicator while the account state loads, the start-up failure text when
// it failed, and the child once the account state is there.
class AccountGate : public QWidget
{
    Q_OBJECT

public:
    static QString configurationFailureText();
    static QString startupFailureText();

    explicit AccountGate(QWidget *child, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void show(QWidget *content);

    QWidget *m_child;
    QWidget *m_shown = nullptr;
    bool m_listening = false;
};

// The chooser: one row for the local account. Choosing it signs that account in and calls
// `onSignedIn`; a failure of the callback is shown under the row: our own text, or
// signInFailureText() for anything technical.
class AccountKnownLogin : public QWidget
{
    Q_OBJECT

public:
    static QString signInFailureText();

    AccountKnownLogin(std::shared_ptr<AccountAccess> access, bool developmentHint, QString preselectedUserId,
                      std::function<void()> onSignedIn, QWidget *parent = nullptr);

private:
    void choose();

    std::shared_ptr<AccountAccess> m_access;
    std::function<void()> m_onSignedIn;
    QLabel *m_error;
};

// Asks nothing: the PIN service does not exist yet.
class AccountPinPrompt : public QWidget
{
    Q_OBJECT

public:
    explicit AccountPinPrompt(std::shared_ptr<AccountAccess> access, QWidget *parent = nullptr);
};

} // namespace korvik::account
