/*
 * Asks for a target file and writes the bytes there. saveAs() turns the name and extension into a
 * request, awaits the current dialog function and, if a path comes back, writes on a worker
 * thread. The current dialog is one process-wide function that ScopedSaveDialogOverride replaces
 * for its lifetime; while it is empty, the native dialog is used.
 */
#include "core/files/file_save_native.h"

#include "core/files/atomic_file_writer.h"
#include "core/files/dialog_wait.h"
#include "core/files/worker_task.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

#include <QCoro/QCoroFuture>

#include <memory>
#include <utility>

namespace korvik::files {

namespace {

SaveDialogFunction &currentDialog()
{
    static SaveDialogFunction dialog;
    return dialog;
}

} // namespace

QCoro::Task<std::optional<QString>> showNativeSaveDialog(SaveDialogRequest request)
{
    // Not deleted here: openDialog() schedules the deletion once the dialog has finished.
    auto *dialog = new QFileDialog(dialogParent());
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // Qt ships no Serbian texts of its own; these show where the non-native dialog is used.
    dialog->setWindowTitle(QStringLiteral("Sačuvaj kao"));
    dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Sačuvaj"));
    dialog->setLabelText(QFileDialog::Reject, QStringLiteral("Otkaži"));
    dialog->setLabelText(QFileDialog::FileName, QStringLiteral("Naziv fajla:"));
    dialog->setLabelText(QFileDialog::FileType, QStringLiteral("Vrsta fajla:"));
    dialog->setLabelText(QFileDialog::LookIn, QStringLiteral("Folder:"));
    // For the extension "pdf", saveAs() sends the label "PDF", which gives the filter "PDF
    // (*.pdf)".
    dialog->setNameFilter(request.filterLabel + QStringLiteral(" (*.") + request.extension + QLatin1Char(')'));
    // The widget dialog would otherwise start in the working folder of the process.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (QDir().mkpath(documents))
        dialog->setDirectory(documents);
    dialog->selectFile(request.suggestedName);

    std::optional<QString> path;
    // Captures path by reference, which holds because this coroutine's frame waits in openDialog()
    // until the handler has run. On cancel it is not called and path stays empty.
    const auto readChoice = [&path, dialog] {
        const QStringList files = dialog->selectedFiles();
        if (!files.isEmpty() && !files.constFirst().isEmpty())
            path = files.constFirst();
    };
    co_await openDialog(dialog, readChoice);
    co_return path;
}

QCoro::Task<std::optional<QString>> saveAs(QByteArray bytes, QString baseName, QString extension, QString mimeType)
{
    Q_UNUSED(mimeType)
    SaveDialogRequest request{baseName + QLatin1Char('.') + extension, extension.toUpper(), extension};
    // Taken as a copy, so the function survives an override that ends while the dialog is still
    // being awaited.
    const SaveDialogFunction dialog = currentDialog() ? currentDialog() : SaveDialogFunction(&showNativeSaveDialog);
    const std::optional<QString> path = co_await dialog(std::move(request));
    if (!path)
        co_return std::nullopt;
    // Writing and syncing a large file must not freeze the window.
    auto write = [target = *path, bytes = std::move(bytes)] { writeFileAtomically(target, bytes); };
    co_await runOnWorkerThread(std::move(write));
    co_return path;
}

// Overrides can nest: each keeps the function it replaced and puts it back, so they must end in
// the reverse order of their creation.
ScopedSaveDialogOverride::ScopedSaveDialogOverride(SaveDialogFunction dialog)
    : m_previous(std::exchange(currentDialog(), std::move(dialog)))
{
}

ScopedSaveDialogOverride::~ScopedSaveDialogOverride()
{
    currentDialog() = std::move(m_previous);
}

} // namespace korvik::files
