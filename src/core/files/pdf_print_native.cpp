/*
 * Prints PDFs as page images on a QPrinter and supplies the gateway's native functions. The print
 * dialog is shown first and configures the printer; after an accept the same printer goes to a
 * worker thread, where the pages are rendered and painted.
 */
#include "core/files/pdf_print_native.h"

#include "core/errors/errors.h"
#include "core/files/dialog_wait.h"
#include "core/files/file_save_native.h"
#include "core/files/pdf_output_gateway.h"
#include "core/files/worker_task.h"

#include <QApplication>
#include <QBuffer>
#include <QDesktopServices>
#include <QPainter>
#include <QPdfDocument>
#include <QPrintDialog>
#include <QPrinter>
#include <QUrl>

#include <QCoro/QCoroFuture>

#include <memory>

namespace korvik::files {

namespace {

// Pages go to the printer as images: 300 dpi is what office printers resolve, and an A4
// page at the printer's full resolution could take hundreds of megabytes.
constexpr int kMaxRasterDpi = 300;

[[noreturn]] void failPrinting()
{
    throw FileSystemError(QStringLiteral("PDF nije moguće odštampati."), QString());
}

} // namespace

void printPdfPages(QPrinter &printer, const QByteArray &bytes)
{
    // Declared before the document, so it is destroyed after it: QPdfDocument reads from the
    // buffer while it renders.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() < 1)
        failPrinting();

    QList<int> pages;
    const QPageRanges ranges = printer.pageRanges();
    for (int page = 0; page < document.pageCount(); ++page) {
        // Print ranges count from 1 and the document's pages from 0, so a range of 2-3 selects
        // indexes 1 and 2. No ranges means the whole document.
        if (ranges.isEmpty() || ranges.contains(page + 1))
            pages << page;
    }
    QPainter painter;
    if (!painter.begin(&printer))
        failPrinting();
    const int dpi = std::min(printer.resolution(), kMaxRasterDpi);
    bool first = true;
    for (const int page : std::as_const(pages)) {
        // begin() has already started the first page, so a new one is requested only between
        // pages.
        if (!first && !printer.newPage())
            failPrinting();
        first = false;
        const QSizeF points = document.pagePointSize(page);
        // A point is 1/72 inch: a page 595 points wide at 300 dpi is rendered 595 * 300 / 72,
        // about 2479 pixels wide.
        const QImage image = document.render(page, (points * dpi / 72.0).toSize());
        const QRectF area = printer.pageRect(QPrinter::DevicePixel);
        QSizeF fitted = points;
        // Shrinks or enlarges the page to the printable area in its own proportions: 600 x 800
        // points in an area of 3000 x 3600 pixels becomes 2700 x 3600.
        fitted.scale(area.size(), Qt::KeepAspectRatio);
        const QRectF target(QPointF(0, 0), fitted);
        painter.drawImage(target, image);
    }
    painter.end();
}

QCoro::Task<> printPdfNative(QByteArray bytes, QString documentName)
{
    // Shared, because the dialog holds a plain pointer to the printer and the worker's lambda
    // still needs it after the dialog has closed.
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(documentName);
    auto *dialog = new QPrintDialog(printer.get(), dialogParent());
    dialog->setWindowTitle(QStringLiteral("Štampanje"));

    if (!co_await openDialog(dialog))
        co_return;
    auto print = [printer, bytes = std::move(bytes)] { printPdfPages(*printer, bytes); };
    co_await runOnWorkerThread(std::move(print));
}

bool openFolderNative(const QString &folder)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

void installNativePdfOutputDialogs()
{
    setPdfOutputDialogs({&saveAs, &printPdfNative, &openFolderNative});
}

} // namespace korvik::files
