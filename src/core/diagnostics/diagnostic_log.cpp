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

DiagnosticLog::DiagnosticLog(QString filePath) : m_filePath(std::move(filePath)) {}

QString DiagnosticLog::rotatedPath() const
{
    return m_filePath + rotatedSuffix;
}

bool DiagnosticLog::append(const QByteArray &line) const noexcept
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
        QByteArray bytes = line;
        bytes.append('\n');
        if (file.write(bytes) != bytes.size() || !file.flush())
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
