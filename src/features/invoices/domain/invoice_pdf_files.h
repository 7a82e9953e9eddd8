#pragma once

#include "core/errors/errors.h"

#include <QByteArray>
#include <QString>

namespace korvik::invoices {

// A PDF could not be built or delivered; the message is the Serbian user text.
class PdfExportException : public Error
{
public:
    using Error::Error;
    QString kind() const override;
};

// Throws PdfExportException "Generisani PDF nije ispravan." unless the bytes are at least 10
// long, begin with "%PDF-" and hold "%%EOF" within their last 1024 bytes.
void ensureValidPdf(const QByteArray &bytes);

// A file name under which a PDF is offered for saving: trimmed; a final ".pdf" removed in any
// letter case; < > : " / \ | ? * and control characters replaced by hyphens; runs of white
// space by one underscore; runs of hyphens and of underscores collapsed to one; points,
// underscores and hyphens removed at both ends; "Dokument" when nothing is left; ".pdf"
// appended. The result never names a folder or leaves the folder it is saved in.
QString normalizePdfFileName(const QString &fileName);

// The title with "č" replaced by "c", "_", the number label and ".pdf", normalised:
// ("Račun", "12/2025") gives "Racun_12-2025.pdf".
QString invoicePdfFileName(const QString &numberLabel, const QString &title);

} // namespace korvik::invoices
