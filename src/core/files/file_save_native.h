#pragma once

#include "core/files/file_save.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace korvik::files {

// What the save dialog is asked to show.
struct SaveDialogRequest
{
    QString suggestedName; // base name + "." + extension
    QString filterLabel;   // the extension in upper case ("PDF")
    QString extension;     // without the dot ("pdf")
};

// Shows a save dialog; the chosen path, or nothing when the user cancelled.
using SaveDialogFunction = std::function<QCoro::Task<std::optional<QString>>(SaveDialogRequest request)>;

// The platform's native save dialog, opened without a nested event loop, over the active
// window.
QCoro::Task<std::optional<QString>> showNativeSaveDialog(SaveDialogRequest request);

// The native save-as: asks where to save with the current save dialog, then writes the bytes
// there atomically (see writeFileAtomically) on a worker thread, synced to disk before the
// future completes.
// Returns the path exactly as the dialog gave it; on cancel nothing is written. The MIME type
// is not used on this platform.
QCoro::Task<std::optional<QString>> saveAs(QByteArray bytes, QString baseName, QString extension, QString mimeType);

// Answer seam: while an object of this class lives, saveAs asks `dialog` instead of showing
// the native dialog, so tests never block on a window.
class ScopedSaveDialogOverride
{
public:
    explicit ScopedSaveDialogOverride(SaveDialogFunction dialog);
    ~ScopedSaveDialogOverride();
    ScopedSaveDialogOverride(const ScopedSaveDialogOverride &) = delete;
    ScopedSaveDialogOverride &operator=(const ScopedSaveDialogOverride &) = delete;

private:
    SaveDialogFunction m_previous;
};

} // namespace korvik::files
