#pragma once

#include "features/account/domain/account_workspace_location.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace korvik::platform {
class KnownFolders;
}

namespace korvik::account {

// The workspaces of an account under the user's Documents folder, and the binding that ties
// each workspace database to its account and backend. Every check opens the file with a
// short-lived SQLite handle of its own on the calling thread and closes it before returning.
class AccountWorkspaces
{
public:
    explicit AccountWorkspaces(std::shared_ptr<const platform::KnownFolders> folders);

    // The resolved database file to open for (user id, authority): the given path or the
    // account's main workspace. Binds a file without tables to the account; refuses a path
    // outside the account folder, a file of another account or backend, and a file with
    // tables whose owner is not recorded. Nothing is written when it refuses.
    QString prepare(const QString &userId, const QString &authority, const std::optional<QString> &path) const;

    // The account's workspaces (main one and one per direct sub-folder) that have their
    // company, sorted by company name. Read-only; one bad workspace fails the whole list.
    AccountWorkspaceLocations discover(const QString &userId, const QString &authority) const;

    // The resolved account folder (Documents/Trevalo/<user id in lower case>).
    QString accountFolder(const QString &userId) const;

private:
    std::shared_ptr<const platform::KnownFolders> m_folders;
};

// The asynchronous forms the database layer and the root hand on. They finish before they
// return: the checks are short and run on the calling (UI) thread by design.
QCoro::Task<QString> prepareAccountDatabase(std::shared_ptr<const AccountWorkspaces> workspaces, QString userId,
                                            QString authority, std::optional<QString> path);
QCoro::Task<AccountWorkspaceLocations> discoverAccountWorkspaces(std::shared_ptr<const AccountWorkspaces> workspaces,
                                                                 QString userId, QString authority);

} // namespace korvik::account
