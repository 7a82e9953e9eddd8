#pragma once

#include "core/errors/errors.h"
#include "core/json/json.h"
#include "core/time/date_time.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace korvik::backup {

// Every failure of reading, validating or restoring a backup. The message is the finished
// Serbian text the screens show unchanged.
class BackupFormatException : public Error
{
public:
    using Error::Error;
    QString kind() const override;
};

inline constexpr const char *kBackupFormatName = "korvik_app_backup";
inline constexpr qint64 kCurrentBackupVersion = 2;
inline constexpr qint64 kCurrentSchemaVersion = 37;
// Above this a file is refused before it is parsed.
inline constexpr qint64 kMaxBackupFileBytes = 256LL * 1024 * 1024;

// The section keys in the order the writer emits them.
const QStringList &backupSectionKeys();

// The whole business state of one workspace: a header and, per section key, the rows as
// their JSON objects. A document read from a file keeps every section it held, in its order.
struct BackupDocument
{
    QString format;
    qint64 backupVersion = 0;
    DateTime createdAt;
    QString appVersion;
    qint64 databaseSchemaVersion = 0;
    std::optional<QString> deviceId;
    std::optional<QString> workspaceOwnerUserId;
    std::optional<QString> workspaceAuthority;
    Json data = Json::object(); // section key -> array of row objects

    bool hasOwner() const { return workspaceOwnerUserId.has_value(); }
    // The rows of a section, or null when the document has no such section.
    const Json *section(const QString &key) const;

    Json toJson() const;
    // The indented text; the bytes of a backup file are its UTF-8 form (encodeUtf8).
    QString encode() const;
    QByteArray encodeUtf8() const;
    // The "data" member as compact JSON: what the restore compares to see a change.
    QByteArray compactDataJson() const;

    static BackupDocument decode(const QString &text);
    static BackupDocument decodeUtf8(const QByteArray &utf8);
    static BackupDocument fromJson(const Json &json);
};

// "korvik_backup_YYYY-MM-DD_HHMM.json" in the fields of the value given (local for a
// document made by createDocument).
QString backupFileName(const DateTime &at);

// The branding data URI is the only logo a backup carries: any other value names a file of
// one computer.
inline constexpr const char *kBrandingLogoPrefix = "data:application/vnd.lumeno.invoice-branding+json,";

} // namespace korvik::backup
