#pragma once

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace korvik::files {

// The signature of saveAs: bytes, base name, extension (without the dot), MIME type; the
// future holds the saved path, or nothing when the user cancelled.
using SaveAsFunction = std::function<QCoro::Task<std::optional<QString>>(QByteArray bytes, QString baseName,
                                                                         QString extension, QString mimeType)>;

// Saves generated files (PDFs, SEF documents, backups, the support package) where the user
// chooses. The application's instances hold the native saveAs; tests hand in their own.
class FileSave
{
public:
    explicit FileSave(SaveAsFunction saveFile);

    // Splits fileName at its last "." and hands the parts to saveFile, returning its result
    // unchanged. A name without "." or one that starts with its only dot fails with
    // ArgumentError "File extension required" before anything is shown.
    QCoro::Task<std::optional<QString>> save(QByteArray bytes, QString fileName, QString mimeType) const;

    const SaveAsFunction &saveFile() const noexcept { return m_saveFile; }

private:
    SaveAsFunction m_saveFile;
};

} // namespace korvik::files
