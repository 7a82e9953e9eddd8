#pragma once

#include "core/diagnostics/diagnostic_entry.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace korvik::diagnostics {

// The JSON-lines file behind navigation diagnostics, with one rotated generation beside it
// ("<file>.previous"). Lines are written by a thread of the log's own, in the order given, so
// that a caller on the UI thread never waits for the disk; flush() waits for every line given
// so far, and the destructor writes whatever is still queued before it returns. Never throws.
class DiagnosticLog
{
public:
    static constexpr qint64 rotationLimit = 512 * 1024; // rotated only when larger
    static constexpr qint64 readLimit = 1024 * 1024;    // a bigger file is left out when reading
    static constexpr qsizetype maxEntries = 1000;

    explicit DiagnosticLog(QString filePath);
    ~DiagnosticLog();
    DiagnosticLog(const DiagnosticLog &) = delete;
    DiagnosticLog &operator=(const DiagnosticLog &) = delete;

    const QString &filePath() const noexcept { return m_filePath; }
    QString rotatedPath() const;

    // Queues line + "\n" for the writer, which rotates the file when it is larger than the
    // limit, appends the line and flushes it to disk. Returns false when the line could not
    // even be queued; a line the disk refuses later is lost.
    bool append(const QByteArray &line) noexcept;
    // Returns once every line queued before the call is on disk (or failed).
    void flush() const noexcept;

    // The sanitized entries of the rotated file and then the current one, oldest first, the
    // last maxEntries of them. Missing, oversized or unreadable files and undecodable lines
    // are skipped.
    static QList<DiagnosticEntry> readSanitized(const QString &filePath);
    // The sanitized entries of one file's content, a JSON line each; other lines are skipped.
    static QList<DiagnosticEntry> sanitizedEntries(const QByteArray &content);

private:
    void writeLines();
    // Lines, each with its "\n", appended after the rotation check, flushed to disk.
    bool writeNow(const QByteArray &lines) const noexcept;

    QString m_filePath;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_wake;
    mutable std::condition_variable m_written;
    std::deque<QByteArray> m_queue;
    quint64 m_queued = 0;
    quint64 m_done = 0;
    bool m_stopping = false;
    std::thread m_writer; // last: started once everything it uses is in place
};

} // namespace korvik::diagnostics
