#include "core/files/atomic_file_writer.h"

#include "core/errors/errors.h"

#include <QLoggingCategory>
#include <QSaveFile>

namespace korvik::files {

namespace {
Q_LOGGING_CATEGORY(lc, "korvik.core.files")

[[noreturn]] void fail(const QString &path, const QString &reason)
{
    // Qt's reasons are English only; they go to the log, the user gets our own text.
    qCWarning(lc) << "writing a file failed:" << reason;
    throw FileSystemError(QStringLiteral("Fajl nije moguće sačuvati."), path);
}
} // namespace

void writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    // Never fall back to writing in place: that is exactly the half-written file we avoid.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        fail(path, file.errorString());
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        fail(path, reason);
    }
    // commit() flushes, syncs to disk and renames; on failure the temporary file is removed.
    if (!file.commit())
        fail(path, file.errorString());
}

} // namespace korvik::files
