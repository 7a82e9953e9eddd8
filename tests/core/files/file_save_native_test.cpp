/*
 * Tests saving through the native file dialog. The first two tests answer by means of
 * ScopedSaveDialogOverride, so they check the request and the result without a window. The other
 * two let a real QFileDialog open; a polling timer, armed before the wait begins, finds the dialog
 * and acts on it while the test waits for the task.
 */
#include "core/errors/errors.h"
#include "core/files/file_save_native.h"
#include "task_wait.h"
#include "test_main.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

using namespace korvik::files;

namespace {

// A file that is missing or cannot be opened reads as empty, so comparing with non-empty bytes
// also proves that it exists.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs `act` on the file dialog once it is open.
void whenDialogOpens(std::function<void(QFileDialog *)> act)
{
    // Must be called before the dialog is requested, because the test then waits for the answer.
    // The timer has no parent and frees itself once it has found a visible dialog.
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act = std::move(act)] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<QFileDialog *>(widget); dialog && dialog->isVisible()) {
                // Deletion is deferred until control is back in the event loop, so the timer and
                // the captured act survive the call below.
                timer->deleteLater();
                act(dialog);
                return;
            }
        }
    });
    timer->start(10);
}

} // namespace

class FileSaveNativeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void asksWithSuggestedNameAndWrites();
    void cancelWritesNothing();
    void dialogShowsNameAndOneFilter();
    void closingTheWindowUnderTheDialogIsACancel();
};

void FileSaveNativeTest::asksWithSuggestedNameAndWrites()
{
    QTemporaryDir dir;
    const QString chosen = dir.filePath(QStringLiteral("izabrano.pdf"));
    std::optional<SaveDialogRequest> asked;
    const ScopedSaveDialogOverride answer([&](SaveDialogRequest request) -> QCoro::Task<std::optional<QString>> {
        asked = request;
        co_return chosen;
    });
    // The real saveAs is plugged in, so only the dialog is replaced and the file is truly written.
    const FileSave fileSave(&saveAs);
    const auto path =
        korvik::testsupport::waitForTask(fileSave.save("%PDF-1.7", QStringLiteral("Faktura 1.2025.pdf"), QString()));
    QCOMPARE(path, std::optional<QString>(chosen));
    QVERIFY(asked.has_value());
    // The name has two dots and is split at the last one, then joined again: "Faktura 1.2025" and
    // "pdf" give back the full name.
    QCOMPARE(asked->suggestedName, QStringLiteral("Faktura 1.2025.pdf"));
    QCOMPARE(asked->filterLabel, QStringLiteral("PDF"));
    QCOMPARE(asked->extension, QStringLiteral("pdf"));
    QCOMPARE(readAll(chosen), QByteArray("%PDF-1.7"));
}

void FileSaveNativeTest::cancelWritesNothing()
{
    QTemporaryDir dir;
    // An empty answer stands for the user cancelling the dialog.
    const ScopedSaveDialogOverride answer(
        [](SaveDialogRequest) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });
    const auto path =
        korvik::testsupport::waitForTask(saveAs("x", QStringLiteral("izvod"), QStringLiteral("xml"), QString()));
    QCOMPARE(path, std::optional<QString>());
    QVERIFY(QDir(dir.path()).isEmpty());
}

void FileSaveNativeTest::dialogShowsNameAndOneFilter()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("kpo.pdf"));
    QString seenName;
    QStringList seenFilters;
    QString seenFolder;
    whenDialogOpens([&](QFileDialog *dialog) {
        seenFilters = dialog->nameFilters();
        seenName = QFileInfo(dialog->selectedFiles().value(0)).fileName();
        seenFolder = dialog->directory().absolutePath();
        dialog->reject();
    });
    const SaveDialogRequest request{QStringLiteral("kpo.pdf"), QStringLiteral("PDF"), QStringLiteral("pdf")};
    // Rejecting the dialog must come back as no path, not as an error.
    QCOMPARE(korvik::testsupport::waitForTask(showNativeSaveDialog(request)), std::optional<QString>());
    QCOMPARE(seenName, QStringLiteral("kpo.pdf"));
    QCOMPARE(seenFolder, QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).absolutePath());
    QCOMPARE(seenFilters, QStringList{QStringLiteral("PDF (*.pdf)")});

    whenDialogOpens([&](QFileDialog *dialog) {
        // An absolute path also moves the dialog from the documents folder to the temporary one.
        // The file does not exist yet, so no overwrite question gets in the way.
        dialog->selectFile(target);
        // QFileDialog makes accept protected. The call through QDialog is allowed and, being
        // virtual, still runs the file dialog's own version.
        static_cast<QDialog *>(dialog)->accept();
    });
    QCOMPARE(korvik::testsupport::waitForTask(showNativeSaveDialog(request)), std::optional<QString>(target));
}

void FileSaveNativeTest::closingTheWindowUnderTheDialogIsACancel()
{
    auto *window = new QWidget;
    window->show();
    QApplication::setActiveWindow(window);
    // The dialog is expected to take the active window as its parent, so the window has to be
    // active before the request.
    QVERIFY(QTest::qWaitForWindowActive(window));
    whenDialogOpens([window](QFileDialog *dialog) {
        QCOMPARE(dialog->parentWidget(), window);
        // Deleting the parent destroys the dialog with it while the task is still waiting. The
        // task must then end as a cancel.
        delete window;
    });
    const SaveDialogRequest request{QStringLiteral("a.zip"), QStringLiteral("ZIP"), QStringLiteral("zip")};
    QCOMPARE(korvik::testsupport::waitForTask(showNativeSaveDialog(request)), std::optional<QString>());
}

KORVIK_TEST_MAIN(FileSaveNativeTest)
#include "file_save_native_test.moc"
