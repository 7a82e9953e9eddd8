#pragma once

#include "core/files/file_save.h"

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace korvik::files {

// Where generated PDFs (invoices, the turnover book, reports, payment slips) leave the
// program: saved to a file the user picks, handed to the print dialog, or shared. The
// callers check the bytes and name the file; the gateway only delivers.
class PdfOutputGateway
{
public:
    virtual ~PdfOutputGateway();

    // The saved path, or none when the user closed the save dialog. Throws when the file
    // cannot be written.
    virtual QCoro::Task<std::optional<QString>> download(QByteArray bytes, QString fileName) = 0;
    // Completes when the print dialog is done (printed or cancelled).
    virtual QCoro::Task<> print(QByteArray bytes, QString fileName) = 0;
    // Hands the PDF to the platform's sharing; completes once it is handed over.
    virtual QCoro::Task<> share(QByteArray bytes, QString fileName) = 0;
};

// Shows the print dialog for a PDF and prints it when the user accepts; completes when the
// dialog is done.
using PrintPdfFunction = std::function<QCoro::Task<>(QByteArray bytes, QString documentName)>;
// Opens a local folder in the desktop's file manager; false when nothing opened it.
using OpenFolderFunction = std::function<bool(const QString &folder)>;

// The dialogs the platform gateway shows. They are widgets, which this layer does not see:
// the composition root installs the native ones (installNativePdfOutputDialogs in
// core/files/pdf_print_native.h) before the first window, tests install their own.
struct PdfOutputDialogs
{
    SaveAsFunction saveAs;
    PrintPdfFunction printPdf;
    OpenFolderFunction openFolder;
};

void setPdfOutputDialogs(PdfOutputDialogs dialogs);
PdfOutputDialogs pdfOutputDialogs();

// The desktop's delivery: download through the save dialog (the file is written
// atomically, off the UI thread), print through the print dialog, and share, which on this
// platform writes the PDF into a fresh folder under the temporary folder "Trevalo-share"
// and opens that folder in the file manager. The dialogs are looked up when each call
// starts. Fails with FileSystemError "Deljenje PDF-a nije uspelo." when the shared copy
// cannot be written or its folder not opened, and with StateError when no dialogs are
// installed.
class PlatformPdfOutputGateway : public PdfOutputGateway
{
public:
    QCoro::Task<std::optional<QString>> download(QByteArray bytes, QString fileName) override;
    QCoro::Task<> print(QByteArray bytes, QString fileName) override;
    QCoro::Task<> share(QByteArray bytes, QString fileName) override;
};

} // namespace korvik::files
