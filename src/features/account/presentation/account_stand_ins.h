#pragma once

// STAND-INS for the account screens until the account subsystem builds them: the
// remembered-accounts chooser (offering the build's one local account) and the PIN prompt
// (which never asks). They keep the interfaces the root uses. The gate has its own file
// (account_gate.h).

#include <QWidget>

class QLabel;
class QPushButton;

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace korvik::account {

class AccountAccess;

// The chooser: one row for the local account of a build against a backend on this machine
// (localAccountCredentials()). Choosing it continues with the signed-in user when there is
// one (a remembered session restored at start-up), else signs the local account in through
// the backend, creating it there at the first use, and then calls `onSignedIn`. A failure
// is shown under the row: our own text, or signInFailureText() for anything technical.
class AccountKnownLogin : public QWidget
{
    Q_OBJECT

public:
    static QString signInFailureText();
    static QString networkFailureText();

    AccountKnownLogin(std::shared_ptr<AccountAccess> access, bool developmentHint, QString preselectedUserId,
                      std::function<void()> onSignedIn, QWidget *parent = nullptr);

private:
    QCoro::Task<> choose();
    void showFailure(std::exception_ptr problem);

    std::shared_ptr<AccountAccess> m_access;
    std::function<void()> m_onSignedIn;
    QPushButton *m_row;
    QLabel *m_error;
};

// Asks nothing: the PIN screens come later.
class AccountPinPrompt : public QWidget
{
    Q_OBJECT

public:
    explicit AccountPinPrompt(std::shared_ptr<AccountAccess> access, QWidget *parent = nullptr);
};

} // namespace korvik::account
