#pragma once

#include "core/diagnostics/diagnostic_entry.h"
#include "core/diagnostics/technical_data.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace korvik::files {
class FileSave;
}

namespace korvik::diagnostics {

// The support package: a ZIP with "technical.json" and "application.jsonl", built only
// from sanitized data, offered through the save dialog.
class SupportDiagnostics
{
public:
    using Collector = std::function<QCoro::Task<TechnicalData>()>;
    using LogReader = std::function<QCoro::Task<QList<DiagnosticEntry>>()>;
    // FileSave::save: bytes, file name with extension, MIME type -> saved path or absent.
    using SaveFile = std::function<QCoro::Task<std::optional<QString>>(QByteArray, QString, QString)>;
    using LocalClock = std::function<QDateTime()>;

    SupportDiagnostics(Collector collector, LogReader logReader, SaveFile saveFile,
                       LocalClock localClock = &QDateTime::currentDateTime);
    // Saves through the application's FileSave (the native save dialog).
    SupportDiagnostics(Collector collector, LogReader logReader, const files::FileSave &fileSave,
                       LocalClock localClock = &QDateTime::currentDateTime);

    // The ZIP bytes. Throws korvik::Error when the archive cannot be written.
    QCoro::Task<QByteArray> createPackage() const;
    // Builds the package and offers it for saving; the saved path, or absent when the user
    // cancelled. Failures of collecting, zipping and saving propagate.
    QCoro::Task<std::optional<QString>> exportPackage() const;

    // "Trevalo-Korvik-Dijagnostika-yyyy-MM-dd-HHmm.zip" of the given local time.
    static QString packageFileName(const QDateTime &localTime);
    static QByteArray writeArchive(const TechnicalData &technical, const QList<DiagnosticEntry> &entries);

private:
    Collector m_collector;
    LogReader m_logReader;
    SaveFile m_saveFile;
    LocalClock m_localClock;
};

} // namespace korvik::diagnostics
