/*
 * Resolves asset paths against one data folder shared by the whole process.
 */
#include "app/design/design_assets.h"

#include <QCoreApplication>
#include <QDir>

namespace korvik::design {

namespace {
QString &dataDirectoryOverride()
{
    static QString directory;
    return directory;
}
} // namespace

void setDesignDataDirectory(const QString &dataDirectory)
{
    dataDirectoryOverride() = dataDirectory;
}

QString designDataDirectory()
{
    // An empty override counts as unset, so setting an empty string brings back the default
    // folder.
    if (!dataDirectoryOverride().isEmpty())
        return dataDirectoryOverride();
    return QCoreApplication::applicationDirPath() + QStringLiteral("/data");
}

QString designAssetPath(const QString &relativePath)
{
    // QDir returns an absolute path unchanged, without the data folder in front.
    return QDir(designDataDirectory()).filePath(relativePath);
}

} // namespace korvik::design
