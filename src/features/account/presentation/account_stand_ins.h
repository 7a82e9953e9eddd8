#pragma once

// STAND-INS for the account screens until the account subsystem builds them: the
// remembered-accounts chooser (offering the one local account) and the PIN prompt (which
// never asks). They keep the interfaces the root uses. The gate has its own file
// (account_gate.h).

#include <QWidget>

class QLabel;

#include <functional>
#include <memory>

namespace korvik::account {

class AccountAccess;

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
