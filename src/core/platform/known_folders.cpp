/*
 * Turns the platform's locations, or subfolders of a chosen root, into absolute paths ready for
 * writing. Both implementations pass their paths through ensureFolder on each call and keep no
 * result, so a folder deleted while the program runs is created again at the next request.
 */
#include "core/platform/known_folders.h"

#include "core/errors/errors.h"

#include <QDir>
#include <QStandardPaths>

namespace korvik::platform {

namespace {

QString ensureFolder(const QString &path)
{
    // QStandardPaths gives an empty text when it can't determine a location, which is refused here
    // like a failed creation. mkpath also creates missing parents and succeeds when the folder
    // already exists.
    if (path.isEmpty() || !QDir().mkpath(path))
        throw FileSystemError(QStringLiteral("Folder nije moguće napraviti."), path);
    // A relative root is resolved against the current working directory.
    return QDir(path).absolutePath();
}

} // namespace

KnownFolders::~KnownFolders() = default;

QString StandardKnownFolders::documents() const
{
    return ensureFolder(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

QString StandardKnownFolders::applicationSupport() const
{
    return ensureFolder(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

QString StandardKnownFolders::temporary() const
{
    return ensureFolder(QDir::tempPath());
}

RootedKnownFolders::RootedKnownFolders(QString root) : m_root(std::move(root)) {}

QString RootedKnownFolders::documents() const
{
    return ensureFolder(m_root + QStringLiteral("/documents"));
}

QString RootedKnownFolders::applicationSupport() const
{
    return ensureFolder(m_root + QStringLiteral("/support"));
}

QString RootedKnownFolders::temporary() const
{
    return ensureFolder(m_root + QStringLiteral("/tmp"));
}

} // namespace korvik::platform
