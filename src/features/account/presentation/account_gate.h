#pragma once

// The gate has a file of its own: diagnostics accept the source locations of
// account_gate.cpp, and the account panel's owner check is written there.

#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class QLabel;
class QStackedLayout;

namespace korvik::account {

class AccountAccess;

// Shows a progress indicator while the account state loads, the start-up failure text when
// it failed, and otherwise the account panel around the child.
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
    QPointer<QWidget> m_panel;
    bool m_listening = false;
};

// Decides on every change of the account state whether the application content (the child)
// may be shown: only to the signed-in owner of the workspace. Otherwise it shows the
// remembered-accounts chooser, the password change, the backup page or the account home.
class AccountPanel : public QWidget
{
    Q_OBJECT

public:
    enum class View { none, backup, content, progress, chooser, password, home };

    static QString actionFailureText();

    AccountPanel(std::shared_ptr<AccountAccess> access, QWidget *child, std::optional<QString> workspaceUser,
                 QWidget *parent = nullptr);

    View view() const { return m_view; }
    const std::optional<QString> &owner() const { return m_owner; }
    bool isOwnerLoaded() const { return m_ownerLoaded; }
    QString errorText() const { return m_error; }

    QCoro::Task<> openWorkspace();
    QCoro::Task<> signOut();
    void setPasswordMode(bool on);
    void setBackupMode(bool on);

private:
    QCoro::Task<> loadOwner();
    void ownerKnown(std::optional<QString> owner);
    QCoro::Task<> runAction(bool openWorkspace);
    View decide() const;
    void rebuild();
    QWidget *makeView(View view);
    void refreshHome();

    std::shared_ptr<AccountAccess> m_access;
    QWidget *m_child;
    std::optional<QString> m_workspaceUser;
    std::optional<QString> m_owner;
    bool m_ownerLoaded = false;
    bool m_busy = false;
    QString m_error;
    bool m_passwordMode = false;
    bool m_backupMode = false;

    View m_view = View::none;
    QStackedLayout *m_stack;
    QWidget *m_accountViews;
    QStackedLayout *m_accountStack;
    QPointer<QWidget> m_current;
};

} // namespace korvik::account
