#include "core/files/file_save.h"

#include "core/errors/errors.h"

namespace korvik::files {

FileSave::FileSave(SaveAsFunction saveFile) : m_saveFile(std::move(saveFile)) {}

QCoro::Task<std::optional<QString>> FileSave::save(QByteArray bytes, QString fileName, QString mimeType) const
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        throw ArgumentError(QStringLiteral("fileName"), TechnicalText(QStringLiteral("File extension required")));
    // A copy, so the call does not depend on this object outliving the dialog.
    const SaveAsFunction saveFile = m_saveFile;
    co_return co_await saveFile(std::move(bytes), fileName.left(dot), fileName.mid(dot + 1), std::move(mimeType));
}

} // namespace korvik::files
