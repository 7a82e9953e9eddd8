/*
 * Turns an invoice message into a draft in the user's e-mail program. compose checks the PDF,
 * filters the text fields and has writeDraft store the file before a separate runner process is
 * started with its path. The runner's exit code selects the result; without a 0 or 1, the same
 * filtered fields go into a mailto link, which carries no attachment. The stored PDF stays on disk
 * whichever way this ends.
 */
#include "features/invoices/application/system_invoice_email_gateway.h"

#include "core/errors/errors.h"
#include "core/platform/known_folders.h"
#include "features/invoices/domain/invoice_pdf_files.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>

#include <QCoro/QCoroProcess>

#include <unistd.h>

namespace korvik::invoices {

namespace {

Q_LOGGING_CATEGORY(lc, "korvik.invoices.email")

bool isControl(QChar c)
{
    return c.category() == QChar::Other_Control;
}

QString withoutControls(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (!isControl(c))
            out.append(c);
    }
    return out;
}

// Blanks instead of removal keep words apart: a subject "Faktura 5", line break, "maj" becomes
// "Faktura 5 maj".
QString controlsAsBlanks(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        if (isControl(c))
            c = QLatin1Char(' ');
    }
    return out;
}

// Line breaks and tabs of the body survive. A NUL must go because process arguments are
// NUL-terminated and the text would be cut there.
QString withoutNul(const QString &text)
{
    QString out = text;
    out.remove(QChar(0));
    return out;
}

[[noreturn]] void draftFailed(const QString &path)
{
    throw FileSystemError(QStringLiteral("PDF za email nije moguće sačuvati."), path);
}

// The shared temporary folder may hold a "Trevalo-email" of another user or a link planted in
// its place: drafts go only into a real folder of our own, closed to everyone else.
QString draftRoot(const platform::KnownFolders &folders)
{
    const QString root = QDir(folders.temporary()).filePath(QStringLiteral("Trevalo-email"));
    // The result is not tested here; the checks below cover a folder that could not be made as
    // well as one that was already there.
    QDir().mkpath(root);
    const QFileInfo info(root);
    // isDir follows links, so a link to a folder would pass without the separate isSymLink test.
    if (info.isSymLink() || !info.isDir() || info.ownerId() != ::getuid())
        draftFailed(root);
    if (!QFile::setPermissions(root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        draftFailed(root);
    return root;
}

} // namespace

SystemInvoiceEmailGateway::SystemInvoiceEmailGateway()
    : SystemInvoiceEmailGateway(std::make_shared<platform::StandardKnownFolders>(),
                                QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("korvik_app")),
                                [](const QUrl &url) { return QDesktopServices::openUrl(url); })
{
}

SystemInvoiceEmailGateway::SystemInvoiceEmailGateway(std::shared_ptr<const platform::KnownFolders> folders,
                                                     QString runnerProgram, UrlOpener openUrl)
    : m_folders(std::move(folders)), m_runnerProgram(std::move(runnerProgram)), m_openUrl(std::move(openUrl))
{
}

QCoro::Task<InvoiceEmailResult> SystemInvoiceEmailGateway::compose(InvoiceEmailMessage message)
{
    // Runs before anything is written, so a rejected PDF leaves no draft behind.
    ensureValidPdf(message.pdfBytes);
    const QString recipient = withoutControls(message.recipient).trimmed();
    const QString subject = controlsAsBlanks(message.subject);
    const QString body = withoutNul(message.body);
    const QString path = writeDraft(message.pdfBytes, message.pdfFileName);
    // Copied into the coroutine's frame: after the wait below no member is used, so the rest does
    // not depend on the gateway still existing.
    const QString runner = m_runnerProgram;
    const UrlOpener openUrl = m_openUrl;

    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    // Each field is an argument of its own, so blanks and quotes need no escaping, and an empty
    // recipient still keeps its position.
    const QStringList arguments{QStringLiteral("--compose-email"), recipient, subject, body, path};
    std::optional<int> exitCode;
    process.start(runner, arguments, QIODevice::ReadOnly);
    // Only the fork and exec hand-shake, a few milliseconds: QCoro's awaited start would not
    // hear of a program that cannot be run and wait out its whole time limit.
    if (process.waitForStarted(5000)) {
        // -1 sets no time limit, so the task stays suspended for as long as the runner runs.
        co_await qCoro(process).waitForFinished(-1);
        // A runner that crashed leaves exitCode empty, just like one that never started. An empty
        // optional equals neither 0 nor 1, so both cases reach the mailto fallback.
        if (process.exitStatus() == QProcess::NormalExit)
            exitCode = process.exitCode();
    }
    qCInfo(lc) << "e-mail runner ended with"
               << (exitCode ? QString::number(*exitCode) : QStringLiteral("no exit code"));

    if (exitCode == 0)
        co_return InvoiceEmailResult{InvoiceEmailOutcome::composerOpenedWithAttachment, path};
    if (exitCode == 1)
        co_return InvoiceEmailResult{InvoiceEmailOutcome::cancelled, path};
    const bool opened = openUrl && openUrl(mailtoUrl(recipient, subject, body));
    co_return InvoiceEmailResult{
        opened ? InvoiceEmailOutcome::composerOpenedWithoutAttachment : InvoiceEmailOutcome::unavailable, path};
}

QUrl SystemInvoiceEmailGateway::mailtoUrl(const QString &recipient, const QString &subject, const QString &body)
{
    QString lines = body;
    // Everything is brought to LF first; replacing LF directly would turn an existing CR LF into
    // CR CR LF.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    const QByteArray encoded = "mailto:" + QUrl::toPercentEncoding(recipient, "@") +
                               "?subject=" + QUrl::toPercentEncoding(subject) +
                               "&body=" + QUrl::toPercentEncoding(lines);
    // The parts are already encoded, so they are taken as they are: an "&" in the subject stays
    // "%26" and does not start a new field.
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

QString SystemInvoiceEmailGateway::writeDraft(const QByteArray &bytes, const QString &fileName) const
{
    const QString root = draftRoot(*m_folders);
    // QTemporaryDir makes the folder with a random name, for the owner only.
    QTemporaryDir draft(QDir(root).filePath(QStringLiteral("draft-XXXXXX")));
    if (!draft.isValid())
        draftFailed(root);
    // Otherwise the folder would be deleted when this function returns, while the caller still
    // needs the path.
    draft.setAutoRemove(false);
    const QString path = draft.filePath(normalizePdfFileName(fileName));

    QFile file(path);
    // NewOnly refuses a file that already exists. The permissions are narrowed before the first
    // byte is written, and the flush brings out write errors that buffering would hide until
    // close.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
        !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner) || file.write(bytes) != bytes.size() ||
        !file.flush())
        draftFailed(path);
    file.close();
    // Asks the file system again after closing, so a file that vanished or has another size is not
    // reported as written.
    const QFileInfo written(path);
    if (!written.isFile() || written.size() != bytes.size())
        throw FileSystemError(QStringLiteral("PDF za email nije sačuvan."), path);
    return path;
}

} // namespace korvik::invoices
