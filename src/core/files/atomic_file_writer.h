#pragma once

#include <QByteArray>
#include <QString>

namespace korvik::files {

// Writes the whole file or nothing: the bytes go to a temporary file beside the target,
// which is synced to disk and then renamed over it, so a failed write (full disk, size
// limit, vanished folder) leaves a file that was already there untouched. Throws
// FileSystemError with the path.
void writeFileAtomically(const QString &path, const QByteArray &bytes);

} // namespace korvik::files
