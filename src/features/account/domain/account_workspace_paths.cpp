/*
 * Derives the folder and the database path of an account from its user id. The database path is
 * built on the folder path, so an id that is no UUID throws before either exists.
 */
#include "features/account/domain/account_workspace_paths.h"

#include "core/errors/errors.h"

#include <QDir>
#include <QRegularExpression>

namespace korvik::account {

bool isAccountUserId(const QString &userId)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"));
    return pattern.match(userId).hasMatch();
}

QString accountFolderPath(const QString &documentsFolder, const QString &userId)
{
    // QRegularExpression's "$" also matches before a final newline; the length check rules that out.
    if (userId.size() != 36 || !isAccountUserId(userId))
        throw StateError(QStringLiteral("Neispravan identitet naloga."));
    // Lower case gives an id the same folder in whichever case it arrives, also on a
    // case-sensitive file system.
    return QDir(documentsFolder).filePath(QStringLiteral("Trevalo/") + userId.toLower());
}

QString accountDatabasePath(const QString &documentsFolder, const QString &userId)
{
    return QDir(accountFolderPath(documentsFolder, userId)).filePath(QLatin1StringView(kWorkspaceDatabaseFileName));
}

} // namespace korvik::account
