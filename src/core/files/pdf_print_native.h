#pragma once

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

class QPrinter;

namespace korvik::files {

// The platform's print dialog for a PDF, opened without a nested event loop over the
// active window; when the user accepts, the chosen pages are printed off the UI thread.
// Completes when the dialog is done and, after an accept, the pages are printed.
QCoro::Task<> printPdfNative(QByteArray bytes, QString documentName);

// Paints the PDF's pages (the printer's page ranges, all when none) onto the printer, each
// fitted into the printable area; runs on any one thread. Throws FileSystemError "PDF nije
// moguće odštampati." when the bytes do not open or the printer does not start.
void printPdfPages(QPrinter &printer, const QByteArray &bytes);

// Opens a folder in the desktop's file manager.
bool openFolderNative(const QString &folder);

// Installs saveAs, printPdfNative and openFolderNative as the PDF output dialogs
// (setPdfOutputDialogs). Called once by the composition root.
void installNativePdfOutputDialogs();

} // namespace korvik::files
