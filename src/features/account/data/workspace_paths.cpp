/*
 * Finds the real location of a path whose tail may not exist yet, and tests whether one path lies
 * below another. The containment test works on text alone and does not see links, so both paths
 * must be resolved first.
 */
#include "features/account/data/workspace_paths.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace korvik::account {

QString resolvedPath(const QString &path)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString existing = absolute;
    QStringList rest;
    // With only "/data" present, "/data/x/y.db" stops at "/data" with the rest being "x", "y.db";
    // prepending keeps that order.
    while (!QFileInfo::exists(existing)) {
        const QFileInfo info(existing);
        const QString parent = info.path();
        if (parent == existing)
            return absolute; // nothing exists up to the root
        rest.prepend(info.fileName());
        existing = parent;
    }
    QString real = QFileInfo(existing).canonicalFilePath();
    if (real.isEmpty())
        return absolute;
    for (const QString &part : std::as_const(rest))
        real = QDir(real).filePath(part);
    return real;
}

bool isStrictlyInside(const QString &path, const QString &folder)
{
    const QStringList child = QDir::cleanPath(path).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QStringList parent = QDir::cleanPath(folder).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // A strict descendant has at least one component more, which also rules out the folder itself.
    if (child.size() <= parent.size())
        return false;
    for (qsizetype i = 0; i < parent.size(); ++i) {
        if (QString::compare(child.at(i), parent.at(i), Qt::CaseSensitive) != 0)
            return false;
    }
    return true;
}

} // namespace korvik::account
