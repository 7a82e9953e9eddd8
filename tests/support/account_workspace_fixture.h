#pragma once

#include "features/account/domain/account_config.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace korvik::app::providers {
class ProviderContainer;
}
namespace korvik::database {
class AppDatabase;
}
namespace korvik::account {
class AccountAccess;
class AccountWorkspaces;
} // namespace korvik::account

namespace korvik::testsupport {

// A temporary account workspace, opened the way the program opens one: a scratch root
// stands in for the known folders (documents, application support), the local account's
// state (AccountAccess over FakeAccountBackend and an in-memory account store, not
// started) and the workspace's provider container from createAccountWorkspaceContainer,
// whose appDatabaseProvider is the workspace's AppDatabase: bound to the account,
// migrated, on its worker thread. Tests of services and repositories start from here.
// Link korvik_testsupport_workspace.
class AccountWorkspaceFixture
{
public:
    AccountWorkspaceFixture();
    // Over a root folder that outlives the fixture, so that another process (a child the
    // test kills, the test after it) opens the same workspace.
    explicit AccountWorkspaceFixture(const QString &fixedRoot);
    ~AccountWorkspaceFixture();
    AccountWorkspaceFixture(const AccountWorkspaceFixture &) = delete;
    AccountWorkspaceFixture &operator=(const AccountWorkspaceFixture &) = delete;

    // The container of the account's main workspace, made on first use.
    app::providers::ProviderContainer &container();
    // Its database (the main workspace file is created and bound on first use).
    std::shared_ptr<database::AppDatabase> database();
    // A container of its own for another workspace of the account; `path` absent means the
    // main workspace, as the program's workspace chooser passes it.
    std::unique_ptr<app::providers::ProviderContainer> openWorkspace(const std::optional<QString> &path) const;

    // Runs one statement on the main workspace's database and waits for it.
    void execute(const QString &sql);

    QString root() const;          // the scratch root, links resolved
    QString accountFolder() const; // <root>/documents/Trevalo/<user>
    QString mainPath() const;      // <account folder>/korvik_app.sqlite
    const QString &user() const { return m_user; }
    const account::AccountConfig &config() const { return m_config; }
    const std::shared_ptr<account::AccountWorkspaces> &workspaces() const { return m_workspaces; }
    const std::shared_ptr<account::AccountAccess> &access() const { return m_access; }

private:
    QTemporaryDir m_root;
    QString m_rootPath;
    QString m_user;
    account::AccountConfig m_config;
    std::shared_ptr<account::AccountWorkspaces> m_workspaces;
    std::shared_ptr<account::AccountAccess> m_access;
    std::unique_ptr<app::providers::ProviderContainer> m_container;
};

} // namespace korvik::testsupport
