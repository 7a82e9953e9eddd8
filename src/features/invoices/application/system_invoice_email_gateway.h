#pragma once

#include "features/invoices/application/invoice_email_gateway.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace korvik::platform {
class KnownFolders;
}

namespace korvik::invoices {

// The hand-off to the desktop's e-mail program through the runner's "--compose-email" mode:
// the PDF is checked (ensureValidPdf) and written to a fresh draft folder of its own (an
// unpredictable name, owner-only) under the temporary folder "Trevalo-email", under its
// normalised file name; control characters leave the recipient, become blanks in the subject
// and NUL characters leave the body. The runner is started from its own folder with an
// argument vector, never through a shell: its exit code 0 is composerOpenedWithAttachment, 1
// cancelled; any other code, or a runner that does not start, falls back to a "mailto" link
// with every field percent-encoded (composerOpenedWithoutAttachment when the URL opener
// opened it, else unavailable). The result always carries the written PDF's path; the copy
// stays for the user to attach by hand. Fails with PdfExportException for a PDF that is not
// whole and FileSystemError when the draft cannot be written or is gone.
class SystemInvoiceEmailGateway final : public InvoiceEmailGateway
{
public:
    using UrlOpener = std::function<bool(const QUrl &)>;

    // The program's own: its temporary folder, the runner beside the running program, the
    // desktop's URL opener.
    SystemInvoiceEmailGateway();
    SystemInvoiceEmailGateway(std::shared_ptr<const platform::KnownFolders> folders, QString runnerProgram,
                              UrlOpener openUrl);

    QCoro::Task<InvoiceEmailResult> compose(InvoiceEmailMessage message) override;

    // The "mailto" link of the fallback: the recipient, the subject and the body (line breaks
    // as CR LF) percent-encoded, so no text can add a field of its own.
    static QUrl mailtoUrl(const QString &recipient, const QString &subject, const QString &body);

private:
    QString writeDraft(const QByteArray &bytes, const QString &fileName) const;

    std::shared_ptr<const platform::KnownFolders> m_folders;
    QString m_runnerProgram;
    UrlOpener m_openUrl;
};

} // namespace korvik::invoices
