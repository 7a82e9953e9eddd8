/*
 * Decides which workspace databases belong to an account, and creates and binds new ones.
 * Preparing takes one target path, checks that it lies in the account's folder, then either binds
 * an empty file or demands a matching binding. Discovery walks the account's folder read-only and
 * applies the same binding test to each database it finds. Both refuse by throwing, and the
 * coroutines at the end wrap them for asynchronous callers.
 */
#include "features/account/data/account_workspaces.h"

#include "core/database/workspace_migrator.h"
#include "core/errors/errors.h"
#include "core/platform/known_folders.h"
#include "features/account/data/workspace_file.h"
#include "features/account/data/workspace_paths.h"
#include "features/account/domain/account_workspace_paths.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcWorkspaces, "korvik.account.workspaces")

namespace korvik::account {

namespace {

constexpr char kBindingTable[] = "account_workspace_binding";

QString outsideAccountFolder()
{
    return QStringLiteral("Radni prostor nije unutar foldera naloga.");
}

QString boundToAnotherAccount()
{
    return QStringLiteral("Radni prostor pripada drugom nalogu.");
}

bool bindingMatches(WorkspaceFile &file, const QString &userId, const QString &authority)
{
    const auto rows = file.bindingRows();
    // Exactly one row may exist: an empty table or a second row fails, even when one of the rows
    // matches.
    return rows.size() == 1 && rows.first().userId == userId && rows.first().authority == authority;
}

void checkExistingDatabase(const QStringList &tables, WorkspaceFile &file, const QString &userId,
                           const QString &authority)
{
    if (tables.contains(QLatin1StringView(kBindingTable))) {
        if (!bindingMatches(file, userId, authority))
            throw StateError(boundToAnotherAccount());
        return;
    }
    // Tables without a binding mean data of an unknown owner, so the file is refused and not
    // adopted.
    throw StateError(QStringLiteral("Vlasništvo postojeće baze nije potvrđeno. Podaci nisu menjani."));
}

} // namespace

AccountWorkspaces::AccountWorkspaces(std::shared_ptr<const platform::KnownFolders> folders)
    : m_folders(std::move(folders))
{
}

QString AccountWorkspaces::accountFolder(const QString &userId) const
{
    // Resolved in the same way as the target in prepare(), so that isStrictlyInside() compares
    // paths of one form.
    return resolvedPath(accountFolderPath(m_folders->documents(), userId));
}

QString AccountWorkspaces::prepare(const QString &userId, const QString &authority,
                                   const std::optional<QString> &path) const
{
    const QString mainPath = accountDatabasePath(m_folders->documents(), userId);
    const QString folder = accountFolder(userId);
    const QString target = resolvedPath(path.value_or(mainPath));
    // Comes before the folder is made and the file opened, so a refused path leaves nothing
    // behind. The file name must match too: another name inside the right folder is refused.
    if (!isStrictlyInside(target, folder) ||
        QFileInfo(target).fileName() != QLatin1StringView(kWorkspaceDatabaseFileName))
        throw StateError(outsideAccountFolder());

    // mkpath() also succeeds when the folder is already there, so reopening a workspace passes
    // through here unharmed.
    const QString parent = QFileInfo(target).path();
    if (!QDir().mkpath(parent))
        throw FileSystemError(QStringLiteral("Folder radnog prostora nije moguće napraviti."), parent);

    // SQLite reads a 1-byte file as empty: the binding below would write a new database over it.
    database::refuseTruncatedWorkspaceFile(target);
    WorkspaceFile file(target, WorkspaceFile::Mode::ReadWriteCreate);
    const QStringList tables = file.tableNames();
    // A new file has no tables and is bound at once. When binding returns false, `tables` is out
    // of date, so the names are read again below and the file is judged as an existing database.
    if (tables.isEmpty() && file.bindIfEmpty(userId, authority)) {
        qCInfo(lcWorkspaces) << "bound a new workspace database";
        return target;
    }
    checkExistingDatabase(tables.isEmpty() ? file.tableNames() : tables, file, userId, authority);
    return target;
}

// One database with a wrong or missing binding fails the whole search; it is not skipped.
AccountWorkspaceLocations AccountWorkspaces::discover(const QString &userId, const QString &authority) const
{
    const QString mainPath = accountDatabasePath(m_folders->documents(), userId);
    const QString unresolvedFolder = QFileInfo(mainPath).path();
    // An account that has no folder yet has no workspaces: the result is empty and nothing is
    // created.
    if (!QFileInfo(unresolvedFolder).isDir())
        return {};
    const QString folder = resolvedPath(unresolvedFolder);

    // The main database comes first, then the subfolders by name. The stable sort at the end keeps
    // this order among equal company names.
    QStringList candidates{mainPath};
    const QDir accountDir(unresolvedFolder);
    // Looks one level deep only; hidden folders are included, so a workspace in one of them is
    // found as well.
    const auto subFolders = accountDir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QFileInfo &sub : subFolders)
        candidates.append(QDir(sub.filePath()).filePath(QLatin1StringView(kWorkspaceDatabaseFileName)));

    AccountWorkspaceLocations found;
    for (const QString &candidate : std::as_const(candidates)) {
        if (!QFileInfo::exists(candidate))
            continue;
        // Follows links, so a linked subfolder that leads out of the account's folder is caught
        // here. The path is empty if the file vanished after the check above.
        const QString real = QFileInfo(candidate).canonicalFilePath();
        if (real.isEmpty() || !isStrictlyInside(real, folder))
            throw StateError(outsideAccountFolder());

        WorkspaceFile file(real, WorkspaceFile::Mode::ReadOnly);
        const QStringList tables = file.tableNames();
        if (!tables.contains(QLatin1StringView(kBindingTable)))
            throw StateError(QStringLiteral("Vlasništvo postojeće baze nije potvrđeno."));
        if (!bindingMatches(file, userId, authority))
            throw StateError(boundToAnotherAccount());
        // Bound but without this table, the workspace has no company to show, so it is left out
        // without an error.
        if (!tables.contains(QLatin1StringView("companies")))
            continue;
        const auto names = file.companyNames();
        if (names.size() > 1)
            throw StateError(QStringLiteral("Identitet agencije nije jednoznačan."));
        // One company lists the workspace, none leaves it out and two have already thrown. A null
        // name becomes an empty one.
        if (names.size() == 1)
            found.append(AccountWorkspaceLocation{real, names.first().value_or(QString())});
    }
    // By character codes, as the chooser lists them: "Zeta" before "alfa".
    std::stable_sort(found.begin(), found.end(),
                     [](const auto &a, const auto &b) { return a.companyName < b.companyName; });
    return found;
}

QCoro::Task<QString> prepareAccountDatabase(std::shared_ptr<const AccountWorkspaces> workspaces, QString userId,
                                            QString authority, std::optional<QString> path)
{
    // Nothing is awaited here, so the file work runs on the calling thread without a pause, and
    // its exceptions reach whoever awaits the task.
    co_return workspaces->prepare(userId, authority, path);
}

QCoro::Task<AccountWorkspaceLocations> discoverAccountWorkspaces(std::shared_ptr<const AccountWorkspaces> workspaces,
                                                                 QString userId, QString authority)
{
    co_return workspaces->discover(userId, authority);
}

} // namespace korvik::account
