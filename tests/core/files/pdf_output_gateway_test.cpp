/*
 * Tests the ways a finished PDF leaves the program: download, print and share. The gateway objects
 * reach the dialogs through a set installed with setPdfOutputDialogs, which is shared state
 * outside the gateway, so tests install it first and cleanup empties it after each one. Most of
 * them install fakes that note their calls in a Recorded; one installs the native dialogs with the
 * save dialog answered in advance. The last two tests skip the gateway and call the printing
 * functions directly.
 */
#include "core/errors/errors.h"
#include "core/files/file_save_native.h"
#include "core/files/pdf_output_gateway.h"
#include "core/files/pdf_print_native.h"
#include "task_wait.h"
#include "test_main.h"

#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

using namespace korvik::files;
using korvik::testsupport::waitForTask;

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A PDF of `pages` pages, each with its number on it.
QByteArray samplePdf(int pages)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    QPainter painter(&writer);
    for (int page = 1; page <= pages; ++page) {
        // The writer already starts on its first page, so newPage is needed only between pages:
        // for three pages it runs twice.
        if (page > 1)
            writer.newPage();
        painter.drawText(QPointF(500, 500), QStringLiteral("Strana %1").arg(page));
    }
    // Ending the painter completes the PDF in the buffer. Bytes returned before that would be an
    // unfinished document.
    painter.end();
    return bytes;
}

int pageCount(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // Declared after the buffer it reads from, so it is destroyed first.
    QPdfDocument document;
    document.load(&buffer);
    return document.pageCount();
}

// What the fake dialogs saw.
struct Recorded
{
    QList<std::pair<QByteArray, QString>> saved;
    QList<std::pair<QByteArray, QString>> printed;
    QStringList opened;
    // Left empty, it makes the fake save dialog behave as cancelled.
    std::optional<QString> saveAnswer;
    // Set to false, it plays a system that could not open the folder.
    bool openAnswer = true;
};

// The lambdas keep a reference to recorded, so it must live as long as the dialogs may be called.
PdfOutputDialogs fakeDialogs(Recorded &recorded)
{
    PdfOutputDialogs dialogs;
    dialogs.saveAs = [&recorded](QByteArray bytes, QString baseName, QString extension,
                                 QString) -> QCoro::Task<std::optional<QString>> {
        // Base name and extension arrive apart and are joined again, so tests can compare with the
        // name they passed in.
        recorded.saved.append({bytes, baseName + QLatin1Char('.') + extension});
        co_return recorded.saveAnswer;
    };
    dialogs.printPdf = [&recorded](QByteArray bytes, QString name) -> QCoro::Task<> {
        recorded.printed.append({bytes, name});
        co_return;
    };
    dialogs.openFolder = [&recorded](const QString &folder) {
        recorded.opened << folder;
        return recorded.openAnswer;
    };
    return dialogs;
}

} // namespace

class PdfOutputGatewayTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup();
    void downloadsThroughTheSaveDialog();
    void downloadWritesTheChosenFile();
    void printsThroughThePrintDialog();
    void sharesACopyInAFolderOfItsOwn();
    void shareFailsWhenNoFolderOpens();
    void refusesWithoutInstalledDialogs();
    void printsEveryPageOrTheChosenOnes();
    void cancelledPrintDialogPrintsNothing();
};

void PdfOutputGatewayTest::cleanup()
{
    // Qt Test calls cleanup after every test function. Emptying the set drops lambdas that refer
    // to a Recorded already gone, and gives refusesWithoutInstalledDialogs the empty state it
    // needs.
    setPdfOutputDialogs({});
}

void PdfOutputGatewayTest::downloadsThroughTheSaveDialog()
{
    Recorded recorded;
    recorded.saveAnswer = QStringLiteral("/tmp/izabrano.pdf");
    setPdfOutputDialogs(fakeDialogs(recorded));
    PlatformPdfOutputGateway gateway;
    const QByteArray bytes = samplePdf(1);
    QCOMPARE(waitForTask(gateway.download(bytes, QStringLiteral("Racun_12-2025.pdf"))),
             std::optional<QString>(QStringLiteral("/tmp/izabrano.pdf")));
    QCOMPARE(recorded.saved.size(), 1);
    QCOMPARE(recorded.saved.first().first, bytes);
    QCOMPARE(recorded.saved.first().second, QStringLiteral("Racun_12-2025.pdf"));

    // The installed fake reads the answer through its reference, so changing it here is enough to
    // turn the next download into a cancel.
    recorded.saveAnswer.reset();
    QCOMPARE(waitForTask(gateway.download(bytes, QStringLiteral("Racun_12-2025.pdf"))), std::nullopt);
}

void PdfOutputGatewayTest::downloadWritesTheChosenFile()
{
    // The real save-as behind the answered dialog: the file is written whole.
    QTemporaryDir dir;
    const QString chosen = dir.filePath(QStringLiteral("faktura.pdf"));
    const ScopedSaveDialogOverride answer([&](SaveDialogRequest request) -> QCoro::Task<std::optional<QString>> {
        // A wrong suggested name is answered with a cancel, so it shows up as a missing path in
        // the comparison below.
        if (request.suggestedName != QLatin1String("Faktura_7-2025.pdf"))
            co_return std::nullopt;
        co_return chosen;
    });
    // The override is already in place, so the native save-as gets its answer from there and no
    // window opens.
    installNativePdfOutputDialogs();
    PlatformPdfOutputGateway gateway;
    const QByteArray bytes = samplePdf(2);
    QCOMPARE(waitForTask(gateway.download(bytes, QStringLiteral("Faktura_7-2025.pdf"))),
             std::optional<QString>(chosen));
    QCOMPARE(readAll(chosen), bytes);
}

void PdfOutputGatewayTest::printsThroughThePrintDialog()
{
    Recorded recorded;
    setPdfOutputDialogs(fakeDialogs(recorded));
    PlatformPdfOutputGateway gateway;
    const QByteArray bytes = samplePdf(1);
    waitForTask(gateway.print(bytes, QStringLiteral("Faktura_7-2025.pdf")));
    QCOMPARE(recorded.printed.size(), 1);
    QCOMPARE(recorded.printed.first().first, bytes);
    QCOMPARE(recorded.printed.first().second, QStringLiteral("Faktura_7-2025.pdf"));
}

void PdfOutputGatewayTest::sharesACopyInAFolderOfItsOwn()
{
    Recorded recorded;
    setPdfOutputDialogs(fakeDialogs(recorded));
    PlatformPdfOutputGateway gateway;
    const QByteArray bytes = samplePdf(1);
    waitForTask(gateway.share(bytes, QStringLiteral("Faktura_7-2025.pdf")));
    // A name with a path in it still lands in the share's own folder.
    waitForTask(gateway.share(bytes, QStringLiteral("../../Faktura_8-2025.pdf")));
    // Each share opens one folder, in the order of the calls, which ties index 0 to the first name
    // and index 1 to the second.
    QCOMPARE(recorded.opened.size(), 2);
    const QString shareRoot =
        QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation)).filePath(QStringLiteral("Trevalo-share"));
    // Separate folders keep one share from overwriting or showing the files of another.
    QVERIFY(recorded.opened.at(0) != recorded.opened.at(1));
    // The parent of each opened folder must be the share root itself. For the second name this
    // shows that "../../" did not move the folder elsewhere.
    for (const QString &folder : recorded.opened)
        QCOMPARE(QFileInfo(folder).absolutePath(), shareRoot);
    QCOMPARE(readAll(recorded.opened.at(0) + QStringLiteral("/Faktura_7-2025.pdf")), bytes);
    // Only the last part of the second name is kept: "../../Faktura_8-2025.pdf" is stored as
    // "Faktura_8-2025.pdf".
    QCOMPARE(readAll(recorded.opened.at(1) + QStringLiteral("/Faktura_8-2025.pdf")), bytes);
}

void PdfOutputGatewayTest::shareFailsWhenNoFolderOpens()
{
    Recorded recorded;
    recorded.openAnswer = false;
    setPdfOutputDialogs(fakeDialogs(recorded));
    PlatformPdfOutputGateway gateway;
    try {
        waitForTask(gateway.share(samplePdf(1), QStringLiteral("a.pdf")));
        QFAIL("a share whose folder did not open succeeded");
    } catch (const korvik::FileSystemError &error) {
        // The user sees this message, so the text is checked along with the type of the error.
        QCOMPARE(error.message(), QStringLiteral("Deljenje PDF-a nije uspelo."));
    }
}

void PdfOutputGatewayTest::refusesWithoutInstalledDialogs()
{
    // Nothing is installed in this test, so print finds no dialog to call and has to throw instead
    // of doing nothing.
    PlatformPdfOutputGateway gateway;
    QVERIFY_THROWS_EXCEPTION(korvik::StateError, waitForTask(gateway.print(samplePdf(1), QStringLiteral("a.pdf"))));
}

void PdfOutputGatewayTest::printsEveryPageOrTheChosenOnes()
{
    QTemporaryDir dir;
    const QByteArray bytes = samplePdf(3);
    QPrinter all(QPrinter::HighResolution);
    // PDF output to a file needs no real printer, and the result can be read back and counted.
    all.setOutputFormat(QPrinter::PdfFormat);
    all.setOutputFileName(dir.filePath(QStringLiteral("all.pdf")));
    printPdfPages(all, bytes);
    // No page range was set, which means all three pages. The output is read straight away, so it
    // must be finished when printPdfPages returns.
    QCOMPARE(pageCount(readAll(dir.filePath(QStringLiteral("all.pdf")))), 3);

    QPrinter second(QPrinter::HighResolution);
    second.setOutputFormat(QPrinter::PdfFormat);
    second.setOutputFileName(dir.filePath(QStringLiteral("second.pdf")));
    QPageRanges ranges;
    // Page ranges count from 1, so this asks for the middle page and one of the three pages comes
    // out.
    ranges.addPage(2);
    second.setPageRanges(ranges);
    printPdfPages(second, bytes);
    QCOMPARE(pageCount(readAll(dir.filePath(QStringLiteral("second.pdf")))), 1);

    QPrinter broken(QPrinter::HighResolution);
    broken.setOutputFormat(QPrinter::PdfFormat);
    broken.setOutputFileName(dir.filePath(QStringLiteral("broken.pdf")));
    // These bytes have a PDF header but no document behind it, so this must fail with an error and
    // not pass as a blank print.
    QVERIFY_THROWS_EXCEPTION(korvik::FileSystemError, printPdfPages(broken, QByteArray("%PDF-1.4 nothing")));
}

void PdfOutputGatewayTest::cancelledPrintDialogPrintsNothing()
{
    // Armed before the print call, since the test then waits until the dialog is answered. The
    // timer polls until the dialog is visible and then frees itself.
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<QPrintDialog *>(widget); dialog && dialog->isVisible()) {
                QCOMPARE(dialog->windowTitle(), QStringLiteral("Štampanje"));
                timer->deleteLater();
                // Rejecting stands for the user pressing cancel.
                dialog->reject();
                return;
            }
        }
    });
    timer->start(10);
    // The task has to end normally after the cancel; an error thrown here would fail the test.
    waitForTask(printPdfNative(samplePdf(1), QStringLiteral("Faktura_1-2025.pdf")));
}

KORVIK_TEST_MAIN(PdfOutputGatewayTest)
#include "pdf_output_gateway_test.moc"
