/*
 * Tests how FileSave splits a file name and passes it on, and how writeFileAtomically treats the
 * file already in place. The FileSave tests plug in a recording function, so no dialog opens and
 * no file is written; the recorded call shows what would have been saved. The writer tests use a
 * real temporary folder and look at the contents as well as the folder listing, so that a failed
 * or repeated write cannot leave visible extra files unnoticed.
 */
#include "core/errors/errors.h"
#include "core/files/atomic_file_writer.h"
#include "core/files/file_save.h"
#include "task_wait.h"
#include "test_main.h"

#include <QDir>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>

using namespace korvik::files;

namespace {

// Held in an optional by the tests, so that a call that did not happen differs from a call with
// empty arguments.
struct SaveCall
{
    QByteArray bytes;
    QString baseName;
    QString extension;
    QString mimeType;
};

// A saveFile that records its call and answers with a fixed result.
SaveAsFunction recording(std::optional<SaveCall> &call, std::optional<QString> answer)
{
    // The captures live in the lambda object, not in the coroutine, so that object must outlive
    // the task. The call is held by reference and has to outlive both; the answer is a copy.
    return [&call, answer](QByteArray bytes, QString baseName, QString extension,
                           QString mimeType) -> QCoro::Task<std::optional<QString>> {
        call = SaveCall{bytes, baseName, extension, mimeType};
        co_return answer;
    };
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class FileSaveTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void splitsAtTheLastDot_data();
    void splitsAtTheLastDot();
    void refusesNamesWithoutExtension_data();
    void refusesNamesWithoutExtension();
    void passesCancelThrough();
    void replacesAnExistingFile();
    void failedWriteKeepsTheOldFile();
    void missingFolderFailsAndCreatesNothing();
};

void FileSaveTest::splitsAtTheLastDot_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("baseName");
    QTest::addColumn<QString>("extension");
    QTest::newRow("one dot") << "faktura-12.pdf"
                             << "faktura-12"
                             << "pdf";
    // The last dot is the one before "xml", so the dot inside "2025.01" stays in the base name.
    QTest::newRow("two dots keep the first") << "KPO 2025.01.xml"
                                             << "KPO 2025.01"
                                             << "xml";
    // The last dot is the second character, which leaves "." as the base. That is not empty, so
    // the name is accepted, unlike ".pdf" in the refused names.
    QTest::newRow("hidden-style base") << "..zip"
                                       << "."
                                       << "zip";
}

void FileSaveTest::splitsAtTheLastDot()
{
    QFETCH(QString, fileName);
    QFETCH(QString, baseName);
    QFETCH(QString, extension);
    std::optional<SaveCall> call;
    const FileSave fileSave(recording(call, QStringLiteral("/chosen/path.pdf")));
    const auto path =
        korvik::testsupport::waitForTask(fileSave.save("%PDF", fileName, QStringLiteral("application/pdf")));
    QCOMPARE(path, std::optional<QString>(QStringLiteral("/chosen/path.pdf")));
    QVERIFY(call.has_value());
    QCOMPARE(call->bytes, QByteArray("%PDF"));
    QCOMPARE(call->baseName, baseName);
    QCOMPARE(call->extension, extension);
    QCOMPARE(call->mimeType, QStringLiteral("application/pdf"));
}

void FileSaveTest::refusesNamesWithoutExtension_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::newRow("no dot") << "faktura";
    // The only dot comes first and leaves an empty base name, which is refused like a missing
    // extension.
    QTest::newRow("dot and extension only") << ".pdf";
    QTest::newRow("empty") << "";
}

void FileSaveTest::refusesNamesWithoutExtension()
{
    QFETCH(QString, fileName);
    std::optional<SaveCall> call;
    const FileSave fileSave(recording(call, QStringLiteral("/never")));
    try {
        korvik::testsupport::waitForTask(fileSave.save("x", fileName, QStringLiteral("application/pdf")));
        // QFAIL returns from the test, so the check after the try block runs only when the
        // expected error was caught.
        QFAIL("save accepted a name without an extension");
    } catch (const korvik::ArgumentError &error) {
        QCOMPARE(error.message(), QStringLiteral("File extension required"));
    }
    // The name must be refused before the save function is asked, or the user would pick a place
    // for nothing.
    QVERIFY(!call.has_value());
}

void FileSaveTest::passesCancelThrough()
{
    std::optional<SaveCall> call;
    const FileSave fileSave(recording(call, std::nullopt));
    QCOMPARE(korvik::testsupport::waitForTask(fileSave.save("x", QStringLiteral("a.pdf"), QString())),
             std::optional<QString>());
    // An empty path alone could also mean that the save function was not called at all.
    QVERIFY(call.has_value());
}

void FileSaveTest::replacesAnExistingFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("izvod.pdf"));
    writeFileAtomically(path, "old contents");
    // The new text is shorter than the old, so any remains of the old contents would show in the
    // comparison.
    writeFileAtomically(path, "new");
    QCOMPARE(readAll(path), QByteArray("new"));
    // One name in the listing means the replacement left no second visible file behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("izvod.pdf")});
}

void FileSaveTest::failedWriteKeepsTheOldFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("backup.zip"));
    writeFileAtomically(path, "good backup");

    // A file-size limit makes the write itself fail, as a full disk would; permissions
    // cannot, since the suite may run as root.
    rlimit previous{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &previous), 0);
    // By default SIGXFSZ ends the process. Ignored, it lets the oversized write return an error
    // that the writer can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = previous;
    // Only the soft limit is lowered, so the process may raise it again afterwards without special
    // rights.
    limited.rlim_cur = 4096;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
    // The outcome is kept in a flag because a failing check returns at once and would leave the
    // limit in force for the rest of the run.
    bool failed = false;
    try {
        // 64 * 1024 is 65536 bytes against a limit of 4096, so the write cannot complete.
        writeFileAtomically(path, QByteArray(64 * 1024, 'x'));
    } catch (const korvik::FileSystemError &error) {
        // The error has to name the file the caller asked for.
        failed = error.path() == path;
    }
    // Limit and handler go back before the checks, so a failed check cannot leave them changed for
    // later tests.
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, oldHandler);

    QVERIFY(failed);
    QCOMPARE(readAll(path), QByteArray("good backup"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("backup.zip")});
}

void FileSaveTest::missingFolderFailsAndCreatesNothing()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("missing/izvod.pdf"));
    // The writer reports a missing folder and does not create it.
    QVERIFY_THROWS_EXCEPTION(korvik::FileSystemError, writeFileAtomically(path, "x"));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("missing"))));
}

KORVIK_TEST_GUILESS_MAIN(FileSaveTest)
#include "file_save_test.moc"
