/*
 * Builds the support ZIP in memory and hands it to a save callable. An export takes the file name
 * from the clock, then awaits the package: the collector runs first, the log reader second, both
 * results pass through DiagnosticSanitizer again, and the archive is written from what remains.
 * The save callable's answer is returned as it is. Errors are thrown and leave the tasks, so a
 * partly written archive never reaches the save step.
 */
#include "core/diagnostics/support_diagnostics.h"

#include "core/diagnostics/diagnostic_sanitizer.h"
#include "core/errors/errors.h"
#include "core/files/file_save.h"

#include <QBuffer>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

namespace korvik::diagnostics {

namespace {

const QString zipMimeType = QStringLiteral("application/zip");

// Adds one file to an archive that is already open for writing. A failed open, a short write and
// an error on closing all throw, so a normal return means the entry is complete.
void writeEntry(QuaZip &zip, const QString &name, const QByteArray &content)
{
    // rw-r--r--: without a mode an unzipped entry cannot even be read by the user who made it.
    QuaZipNewInfo info(name);
    info.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::ReadOther);
    QuaZipFile file(&zip);
    if (!file.open(QIODevice::WriteOnly, info) || file.write(content) != content.size())
        throw korvik::Error(QStringLiteral("Dijagnostički paket nije moguće napraviti."));
    // Closing finishes the compressed data and its checksum, so the error code is read only
    // afterwards; a check before it would miss failures of this last step.
    file.close();
    if (file.getZipError() != 0)
        throw korvik::Error(QStringLiteral("Dijagnostički paket nije moguće napraviti."));
}

} // namespace

SupportDiagnostics::SupportDiagnostics(Collector collector, LogReader logReader, SaveFile saveFile,
                                       LocalClock localClock)
    : m_collector(std::move(collector)), m_logReader(std::move(logReader)), m_saveFile(std::move(saveFile)),
      m_localClock(std::move(localClock))
{
}

// The lambda captures its own copy of fileSave, because it runs long after the constructor's
// reference may have ended.
SupportDiagnostics::SupportDiagnostics(Collector collector, LogReader logReader, const files::FileSave &fileSave,
                                       LocalClock localClock)
    : SupportDiagnostics(
          std::move(collector), std::move(logReader),
          [fileSave](QByteArray bytes, QString fileName, QString mimeType) {
              return fileSave.save(std::move(bytes), std::move(fileName), std::move(mimeType));
          },
          std::move(localClock))
{
}

QString SupportDiagnostics::packageFileName(const QDateTime &localTime)
{
    return QStringLiteral("Trevalo-Korvik-Dijagnostika-") + localTime.toString(QStringLiteral("yyyy-MM-dd-HHmm")) +
           QStringLiteral(".zip");
}

QByteArray SupportDiagnostics::writeArchive(const TechnicalData &technical, const QList<DiagnosticEntry> &entries)
{
    // Newlines stand between entries, not after the last: three entries give two newlines, and an
    // empty list gives an empty file that is still added to the archive.
    QByteArray log;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (i > 0)
            log.append('\n');
        log.append(entries.at(i).toJson());
    }

    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    zip.setUtf8Enabled(true);
    // Made on Unix, so that unzip applies the entries' modes.
    zip.setOsCode(3);
    if (!zip.open(QuaZip::mdCreate))
        throw korvik::Error(QStringLiteral("Dijagnostički paket nije moguće napraviti."));
    writeEntry(zip, QStringLiteral("technical.json"), technical.toJson(TechnicalData::Layout::Indented));
    writeEntry(zip, QStringLiteral("application.jsonl"), log);
    // Closing writes the ZIP's central directory into the buffer. Without it the bytes are no
    // readable archive, so it must precede both the last error check and the return.
    zip.close();
    if (zip.getZipError() != 0)
        throw korvik::Error(QStringLiteral("Dijagnostički paket nije moguće napraviti."));
    return bytes;
}

// The callables are members used across suspensions, so this object must outlive the returned
// task.
QCoro::Task<QByteArray> SupportDiagnostics::createPackage() const
{
    const TechnicalData collected = co_await m_collector();
    // Filtered again: the package must hold nothing the lists do not allow, whoever
    // supplied the data.
    const TechnicalData technical = DiagnosticSanitizer::technical(collected.toJsonObject());
    const QList<DiagnosticEntry> read = co_await m_logReader();
    QList<DiagnosticEntry> entries;
    entries.reserve(read.size());
    // An entry the filter rejects is left out without an error; the others keep their order.
    for (const DiagnosticEntry &entry : read) {
        if (auto again = DiagnosticSanitizer::log(entry.toJsonObject()))
            entries.append(std::move(*again));
    }
    co_return writeArchive(technical, entries);
}

QCoro::Task<std::optional<QString>> SupportDiagnostics::exportPackage() const
{
    // Read before the first wait, so the name bears the minute the export began, however long
    // collecting takes.
    const QString fileName = packageFileName(m_localClock());
    QByteArray bytes = co_await createPackage();
    co_return co_await m_saveFile(std::move(bytes), fileName, zipMimeType);
}

} // namespace korvik::diagnostics
