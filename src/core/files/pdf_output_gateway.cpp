/*
 * Delivers PDFs through a set of dialog functions installed for the whole process. The set is
 * stored and copied out under a mutex, and each gateway call takes its own copy at the start, so
 * replacing the set does not disturb a call already waiting. File names are reduced to their last
 * part before they are used.
 */
#include "core/files/pdf_output_gateway.h"

#include "core/errors/errors.h"
#include "core/files/atomic_file_writer.h"
#include "core/files/worker_task.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>
#include <QUuid>

namespace korvik::files {

namespace {

struct InstalledDialogs
{
    QMutex mutex;
    PdfOutputDialogs dialogs;
};

InstalledDialogs &installed()
{
    static InstalledDialogs instance;
    return instance;
}

PdfOutputDialogs requireDialogs()
{
    PdfOutputDialogs dialogs = pdfOutputDialogs();
    // The whole set is required even though a caller uses one function of it, so an incomplete
    // installation fails on the first delivery of any kind.
    if (!dialogs.saveAs || !dialogs.printPdf || !dialogs.openFolder)
        throw StateError(TechnicalText(QStringLiteral("No PDF output dialogs are installed")));
    return dialogs;
}

// Only the name: a caller's text never picks the folder a copy is written to.
QString plainFileName(const QString &fileName)
{
    // "a/b/x.pdf" becomes "x.pdf", while "a/" has an empty last part and takes the default name.
    const QString name = QFileInfo(fileName).fileName();
    return name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ? QStringLiteral("Dokument.pdf")
                                                                                       : name;
}

} // namespace

PdfOutputGateway::~PdfOutputGateway() = default;

void setPdfOutputDialogs(PdfOutputDialogs dialogs)
{
    InstalledDialogs &state = installed();
    const QMutexLocker lock(&state.mutex);
    state.dialogs = std::move(dialogs);
}

PdfOutputDialogs pdfOutputDialogs()
{
    InstalledDialogs &state = installed();
    const QMutexLocker lock(&state.mutex);
    return state.dialogs;
}

QCoro::Task<std::optional<QString>> PlatformPdfOutputGateway::download(QByteArray bytes, QString fileName)
{
    // The extension is not added here: a name such as "Racun" reaches save() without a dot and
    // raises its ArgumentError.
    const FileSave fileSave(requireDialogs().saveAs);
    co_return co_await fileSave.save(std::move(bytes), plainFileName(fileName), QStringLiteral("application/pdf"));
}

QCoro::Task<> PlatformPdfOutputGateway::print(QByteArray bytes, QString fileName)
{
    const PrintPdfFunction printPdf = requireDialogs().printPdf;
    co_await printPdf(std::move(bytes), plainFileName(fileName));
}

QCoro::Task<> PlatformPdfOutputGateway::share(QByteArray bytes, QString fileName)
{
    const OpenFolderFunction openFolder = requireDialogs().openFolder;
    // A folder of its own per share: the copy never replaces one the user still has open.
    const QString folder =
        QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
            .filePath(QStringLiteral("Trevalo-share/") + QUuid::createUuid().toString(QUuid::WithoutBraces));
    const QString path = QDir(folder).filePath(plainFileName(fileName));
    // Owns its bytes and paths, since it runs on another thread. The folder is new, and QSaveFile
    // does not create missing folders, so mkpath() has to come first.
    auto write = [folder, path, bytes = std::move(bytes)] {
        if (!QDir().mkpath(folder))
            throw FileSystemError(QStringLiteral("Deljenje PDF-a nije uspelo."), folder);
        writeFileAtomically(path, bytes);
    };
    co_await runOnWorkerThread(std::move(write));
    // Opened only after the write has completed, so the file is there when the folder appears. If
    // opening fails, the written copy stays on disk.
    if (!openFolder(folder))
        throw FileSystemError(QStringLiteral("Deljenje PDF-a nije uspelo."), folder);
}

} // namespace korvik::files
