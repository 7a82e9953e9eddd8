#include "core/diagnostics/diagnostic_log.h"

#include "core/diagnostics/diagnostic_sanitizer.h"
#include "core/json/json.h"
#include "core/json/json_nesting.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>

#include <unistd.h>

namespace korvik::diagnostics {

namespace {

const QString rotatedSuffix = QStringLiteral(".previous");

void appendSanitizedLines(const QString &path, QList<DiagnosticEntry> &entries)
{
    const QFileInfo info(path);
    if (!info.exists() || info.size() > DiagnosticLog::readLimit)
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return;
    entries.append(DiagnosticLog::sanitizedEntries(content));
}

} // namespace

DiagnosticLog::DiagnosticLog(QString filePath) : m_filePath(std::move(filePath)), m_writer([this] { writeLines(); }) {}

DiagnosticLog::~DiagnosticLog()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    // The writer leaves only with the queue empty: no line given before this point is lost.
    m_writer.join();
}

bool DiagnosticLog::append(const QByteArray &line) noexcept
{
    try {
        {
            const std::lock_guard lock(m_mutex);
            m_queue.push_back(line);
            ++m_queued;
        }
        m_wake.notify_one();
        return true;
    } catch (...) {
        return false;
    }
}

void DiagnosticLog::flush() const noexcept
{
    try {
        std::unique_lock lock(m_mutex);
        const quint64 target = m_queued;
        m_written.wait(lock, [this, target] { return m_done >= target; });
    } catch (...) {
        // A log that cannot be waited for is no reason to fail the caller.
    }
}

void DiagnosticLog::writeLines()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        if (m_queue.empty())
            return; // stopping, and all written
        // Whatever has queued up goes in one write and one flush to disk.
        QByteArray lines;
        quint64 taken = 0;
        try {
            for (; !m_queue.empty(); m_queue.pop_front(), ++taken) {
                lines += m_queue.front();
                lines += '\n';
            }
        } catch (...) {
            // Out of memory: the lines not taken are dropped rather than the process.
            taken += m_queue.size();
            m_queue.clear();
        }
        lock.unlock();
        writeNow(lines);
        lock.lock();
        m_done += taken;
        m_written.notify_all();
    }
}

QString DiagnosticLog::rotatedPath() const
{
    return m_filePath + rotatedSuffix;
}

bool DiagnosticLog::writeNow(const QByteArray &lines) const noexcept
{
    try {
        const QFileInfo info(m_filePath);
        if (info.exists() && info.size() > rotationLimit) {
            QFile::remove(rotatedPath());
            // A failed rename leaves the big file in place; the reader then skips it whole
            // once it passes the read limit.
            QFile::rename(m_filePath, rotatedPath());
        }
        QFile file(m_filePath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            return false;
        if (file.write(lines) != lines.size() || !file.flush())
            return false;
        ::fdatasync(file.handle());
        return true;
    } catch (...) {
        return false;
    }
}

QList<DiagnosticEntry> DiagnosticLog::sanitizedEntries(const QByteArray &content)
{
    QList<DiagnosticEntry> entries;
    for (const QByteArray &line : content.split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        // Through the one limited parse first: no line this program writes nests deeper than 64
        // levels. Qt's value of the line is what the sanitizer takes.
        if (json::parseLimited<Json>(std::string_view(line.constData(), std::size_t(line.size()))).failure !=
            json::ParseFailure::none)
            continue;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        if (error.error != QJsonParseError::NoError)
            continue;
        if (auto entry = DiagnosticSanitizer::log(document.isObject() ? QJsonValue(document.object()) : QJsonValue()))
            entries.append(std::move(*entry));
    }
    return entries;
}

QList<DiagnosticEntry> DiagnosticLog::readSanitized(const QString &filePath)
{
    QList<DiagnosticEntry> entries;
    appendSanitizedLines(filePath + rotatedSuffix, entries);
    appendSanitizedLines(filePath, entries);
    if (entries.size() > maxEntries)
        entries.remove(0, entries.size() - maxEntries);
    return entries;
}

} // namespace korvik::diagnostics
