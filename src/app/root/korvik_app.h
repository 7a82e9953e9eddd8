#pragma once

#include "app/providers/provider_container.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace korvik::account {
class AccountAccess;
class AccountWorkspaces;
} // namespace korvik::account

namespace korvik::app::root {

// The root view. It serves the loading view and the account screens from the root provider
// container and, once the user has chosen an account in this run of the program, resolves
// that account's workspace. A remembered sign-in alone never skips the chooser.
class KorvikApp : public QWidget
{
    Q_OBJECT

public:
    // `overrides` join the root container's own (tests give an account state without a
    // server here); the program gives none. With `accessLater` it shows the loading view and
    // makes the account state (the keyring, the TLS set-up of the account client) only at
    // startAccess(): the program's start-up draws its first frame in between.
    explicit KorvikApp(std::shared_ptr<const account::AccountWorkspaces> workspaces,
                       std::vector<providers::Override> overrides = {}, QWidget *parent = nullptr,
                       bool accessLater = false);
    ~KorvikApp() override;

    providers::ProviderContainer &rootContainer() const { return *m_root; }
    // "loading", "account-selection", "notification-account:" + user id or
    // "workspace:" + namespace + ":" + user id.
    const QString &viewKey() const { return m_viewKey; }
    QWidget *view() const { return m_view; }

    // Makes the account state and follows it; once only.
    void startAccess();

Q_SIGNALS:
    void viewChanged(const QString &key);

private:
    void onAccess();
    void decide();
    void showView(const QString &key, QWidget *view);
    void signedIn();

    std::shared_ptr<const account::AccountWorkspaces> m_workspaces;
    std::unique_ptr<providers::ProviderContainer> m_root;
    bool m_accessStarted = false;
    providers::ProviderSubscription m_accessSubscription;
    std::shared_ptr<account::AccountAccess> m_access;
    QString m_selectedUser;
    const account::AccountAccess *m_selectedAccess = nullptr;
    QString m_viewKey;
    QPointer<QWidget> m_view;
};

} // namespace korvik::app::root
