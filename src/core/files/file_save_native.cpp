#include "core/files/file_save_native.h"

#include "core/files/atomic_file_writer.h"
#include "core/files/worker_task.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QPromise>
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
    // A window that is already hidden (a dialog on its way out) must not become the parent:
    // it would take the new dialog with it when it is deleted.
    QWidget *parent = QApplication::activeWindow();
    if (parent && !parent->isVisible())
        parent = nullptr;
    auto *dialog = new QFileDialog(parent);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // Qt ships no Serbian texts of its own; these show where the non-native dialog is used.
    dialog->setWindowTitle(QStringLiteral("Sačuvaj kao"));
    dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Sačuvaj"));
    dialog->setLabelText(QFileDialog::Reject, QStringLiteral("Otkaži"));
    dialog->setLabelText(QFileDialog::FileName, QStringLiteral("Naziv fajla:"));
    dialog->setLabelText(QFileDialog::FileType, QStringLiteral("Vrsta fajla:"));
    dialog->setLabelText(QFileDialog::LookIn, QStringLiteral("Folder:"));
    dialog->setNameFilter(request.filterLabel + QStringLiteral(" (*.") + request.extension + QLatin1Char(')'));
    // The widget dialog would otherwise start in the working folder of the process.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (QDir().mkpath(documents))
        dialog->setDirectory(documents);
    dialog->selectFile(request.suggestedName);

    // Completed when the dialog finishes or, should its parent take it down first, when it
    // is destroyed (a cancel): waiting on `finished` alone would then never resume.
    struct Outcome
    {
        QPromise<void> promise;
        bool settled = false;
        std::optional<QString> path;
        void settle()
        {
            if (!std::exchange(settled, true))
                promise.finish();
        }
    };
    auto outcome = std::make_shared<Outcome>();
    outcome->promise.start();
    QObject::connect(dialog, &QDialog::finished, dialog, [outcome, dialog](int result) {
        const QStringList files = dialog->selectedFiles();
        if (result == QDialog::Accepted && !files.isEmpty() && !files.constFirst().isEmpty())
            outcome->path = files.constFirst();
        outcome->settle();
        dialog->deleteLater();
    });
    QObject::connect(dialog, &QObject::destroyed, [outcome] { outcome->settle(); });
    const QFuture<void> done = outcome->promise.future();
    dialog->open();
    co_await done;
    co_return outcome->path;
}

QCoro::Task<std::optional<QString>> saveAs(QByteArray bytes, QString baseName, QString extension, QString mimeType)
{
    Q_UNUSED(mimeType)
    SaveDialogRequest request{baseName + QLatin1Char('.') + extension, extension.toUpper(), extension};
    const SaveDialogFunction dialog = currentDialog() ? currentDialog() : SaveDialogFunction(&showNativeSaveDialog);
    const std::optional<QString> path = co_await dialog(std::move(request));
    if (!path)
        co_return std::nullopt;
    // Writing and syncing a large file must not freeze the window.
    auto write = [target = *path, bytes = std::move(bytes)] { writeFileAtomically(target, bytes); };
    co_await runOnWorkerThread(std::move(write));
    co_return path;
}

ScopedSaveDialogOverride::ScopedSaveDialogOverride(SaveDialogFunction dialog)
    : m_previous(std::exchange(currentDialog(), std::move(dialog)))
{
}

ScopedSaveDialogOverride::~ScopedSaveDialogOverride()
{
    currentDialog() = std::move(m_previous);
}

} // namespace korvik::files
