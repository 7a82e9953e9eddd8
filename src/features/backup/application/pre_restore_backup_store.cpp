/*
 * Writes the safety copy of a workspace to disk and returns its path only once the copy has been
 * read back and its folder synced. The bytes go to a temporary file, which is decoded and compared
 * with the document, then hard-linked to a numbered final name. The failure paths after the
 * temporary file is written remove it before they throw.
 */
#include "features/backup/application/backup_service.h"

#include "core/platform/clock.h"
#include "core/platform/known_folders.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace korvik::backup {

namespace {

const QString kCheckFailed = QStringLiteral("Zaštitni backup nije prošao proveru posle upisa.");

// Syncing a file does not by itself make its name in the folder durable, so the directory is
// synced too. The descriptor is closed before the result is tested, which covers both outcomes.
void syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throw FileSystemError(QStringLiteral("Folder zaštitnog backup-a nije moguće upisati na disk."), folder);
    const int synced = ::fsync(fd);
    ::close(fd);
    if (synced != 0)
        throw FileSystemError(QStringLiteral("Folder zaštitnog backup-a nije moguće upisati na disk."), folder);
}

// Writes the bytes under a new temporary name in the folder, synced to the disk; gives the name.
QString writeTemporary(const QString &folder, const QByteArray &bytes)
{
    // The temporary file sits in the target folder because a hard link cannot cross file systems.
    // Automatic removal is off, or the file would vanish at the end of this function, before it is
    // checked and linked.
    QTemporaryFile file(folder + QStringLiteral("/.pre-restore-XXXXXX.tmp"));
    file.setAutoRemove(false);
    if (!file.open())
        throw FileSystemError(QStringLiteral("Zaštitni backup nije moguće napraviti."), folder);
    const QString path = file.fileName();
    // The order matters: flush hands Qt's buffer to the system, and fsync can only sync what the
    // system already has. A short write ends the chain at once.
    const bool written = file.write(bytes) == bytes.size() && file.flush() && ::fsync(file.handle()) == 0;
    file.close();
    if (!written) {
        QFile::remove(path);
        throw FileSystemError(QStringLiteral("Zaštitni backup nije moguće upisati."), path);
    }
    return path;
}

// Compares the format name and the data section of the file with the document in memory. A
// decoding fault gives the same message as a mismatch.
void checkWritten(const QString &path, const BackupDocument &document)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw BackupFormatException(kCheckFailed);
    const QByteArray bytes = file.readAll();
    try {
        const BackupDocument read = BackupDocument::decodeUtf8(bytes);
        if (read.format != QLatin1String(kBackupFormatName) || read.compactDataJson() != document.compactDataJson())
            throw BackupFormatException(kCheckFailed);
    } catch (const Error &) {
        throw BackupFormatException(kCheckFailed);
    }
}

} // namespace

PreRestoreBackupStore::PreRestoreBackupStore(std::shared_ptr<const platform::KnownFolders> folders,
                                             std::shared_ptr<const platform::Clock> clock)
    : m_folders(std::move(folders)), m_clock(std::move(clock))
{
}

QString PreRestoreBackupStore::save(const BackupDocument &document) const
{
    // The owner id becomes a folder name below, so only letters, digits, underscore and hyphen
    // pass; an id such as "a/b" or ".." is refused, and so is an empty one.
    static const QRegularExpression ownerId(QStringLiteral("^[a-zA-Z0-9_-]+$"));
    if (document.workspaceOwnerUserId && !ownerId.match(*document.workspaceOwnerUserId).hasMatch())
        throw BackupFormatException(QStringLiteral("Vlasništvo backup-a nije ispravno."));

    QString folder = m_folders->applicationSupport() + QStringLiteral("/Trevalo");
    if (document.workspaceOwnerUserId)
        folder += QLatin1Char('/') + *document.workspaceOwnerUserId;
    folder += QStringLiteral("/pre-restore-backups");
    if (!QDir().mkpath(folder))
        throw FileSystemError(QStringLiteral("Folder zaštitnog backup-a nije moguće napraviti."), folder);

    // Keeping only the digits turns a time such as 2024-03-05T07:08:09Z into 20240305070809.
    QString stamp = m_clock->now().toUtc().toIsoString();
    stamp.remove(QRegularExpression(QStringLiteral("[^0-9]")));

    const QString temporary = writeTemporary(folder, document.encodeUtf8());
    try {
        checkWritten(temporary, document);
    } catch (...) {
        QFile::remove(temporary);
        throw;
    }
    // A hard link never replaces a file, so the first free number wins even against another
    // writer, and the final name only ever shows a complete, checked copy.
    const QByteArray from = QFile::encodeName(temporary);
    // Two copies with the same stamp end in _0 and _1. Only EEXIST moves on to the next number;
    // another error would not be cured by a new name and ends the attempt.
    for (int n = 0; n <= 999; ++n) {
        const QString path = folder + QStringLiteral("/Trevalo_PRE-RESTORE_%1_%2.json").arg(stamp).arg(n);
        if (::link(from.constData(), QFile::encodeName(path).constData()) == 0) {
            // This drops the extra name only, as the content lives on under the final one. The
            // folder sync comes after both changes and so covers them together.
            QFile::remove(temporary);
            syncFolder(folder);
            return path;
        }
        if (errno != EEXIST) {
            QFile::remove(temporary);
            throw FileSystemError(QStringLiteral("Zaštitni backup nije moguće sačuvati."), path);
        }
    }
    QFile::remove(temporary);
    throw BackupFormatException(QStringLiteral("Nije moguće napraviti jedinstven zaštitni backup."));
}

} // namespace korvik::backup
