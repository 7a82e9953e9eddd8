/*
 * Derives a workspace's key so that different spellings of one path give the same key for the same
 * authority and user.
 */
#include "app/background/background_workspace.h"

#include <QCryptographicHash>
#include <QDir>

namespace korvik::app::background {

QString BackgroundWorkspace::keyFor(const QString &authority, const QString &user, const QString &path)
{
    const QString normalised = path.isEmpty() ? QString() : QDir::cleanPath(QDir::fromNativeSeparators(path));
    const QString text = authority + QLatin1Char('|') + user + QLatin1Char('|') + normalised.toLower();
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

BackgroundWorkspace BackgroundWorkspace::make(const QString &path, const QString &user, const QString &authority,
                                              const QString &company)
{
    // Keeps the path as given; only the key is normalised, so two workspaces can share a key and
    // still compare unequal.
    return {path, user, authority, company, keyFor(authority, user, path)};
}

} // namespace korvik::app::background
