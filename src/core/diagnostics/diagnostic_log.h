#pragma once

#include "core/diagnostics/diagnostic_entry.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace korvik::diagnostics {

// The JSON-lines file behind navigation diagnostics, with one rotated generation beside it
// ("<file>.previous"). Writing is synchronous and never throws.
class DiagnosticLog
{
public:
    static constexpr qint64 rotationLimit = 512 * 1024; // rotated only when larger
    static constexpr qint64 readLimit = 1024 * 1024;    // a bigger file is left out when reading
    static constexpr qsizetype maxEntries = 1000;

    explicit DiagnosticLog(QString filePath);

    const QString &filePath() const noexcept { return m_filePath; }
    QString rotatedPath() const;

    // Rotates the file when it is larger than the limit, then appends line + "\n" and flushes
    // it to disk. Returns false when anything failed (the line is then lost).
    bool append(const QByteArray &line) const noexcept;

    // The sanitized entries of the rotated file and then the current one, oldest first, the
    // last maxEntries of them. Missing, oversized or unreadable files and undecodable lines
    // are skipped.
    static QList<DiagnosticEntry> readSanitized(const QString &filePath);
    // The sanitized entries of one file's content, a JSON line each; other lines are skipped.
    static QList<DiagnosticEntry> sanitizedEntries(const QByteArray &content);

private:
    QString m_filePath;
};

} // namespace korvik::diagnostics
