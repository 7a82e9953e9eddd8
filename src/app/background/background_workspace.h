#pragma once

#include <QString>

#include <optional>

namespace korvik::app::background {

// What a notification points at: the workspace (by its key) and the user it belongs to.
struct NotificationTarget
{
    QString workspaceKey;
    QString userId;

    bool operator==(const NotificationTarget &) const = default;
};

// A workspace known to the desktop agent.
struct BackgroundWorkspace
{
    QString path;
    QString user;
    QString authority;
    QString company;
    QString key;

    // SHA-256 (hex) of authority, "|", user, "|" and the normalised, lower-cased path.
    static QString keyFor(const QString &authority, const QString &user, const QString &path);
    static BackgroundWorkspace make(const QString &path, const QString &user, const QString &authority,
                                    const QString &company = QString());

    bool operator==(const BackgroundWorkspace &) const = default;
};

} // namespace korvik::app::background
