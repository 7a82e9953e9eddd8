/*
 * Hands a message with a PDF attachment to xdg-email and turns the outcome into an exit code.
 * runComposeEmail checks the argument count, finds the program and wraps startXdgEmail in a
 * callable; sendMailWithAttachment checks the path, has xdgEmailArguments clean the texts, and
 * calls it. Because the mail program is passed in as a callable, the checks and the result
 * handling work without starting a real process. The PDF path is checked before the call, and a
 * failed check means nothing is started.
 */
#include "runner/compose_email.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

namespace korvik::runner {

namespace {

bool isControl(QChar c)
{
    // The control category covers tab, CR, LF and the C1 range. The line and paragraph separators
    // have Unicode categories of their own, so they are named separately.
    return c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

// Quotes and backslashes: read by mail clients' compose syntax and by the shell's echo inside
// xdg-email (which turns "\0075" into "=").
QChar neutralQuoteOrBackslash(QChar c)
{
    if (c == QLatin1Char('\''))
        return QChar(0x2019);
    if (c == QLatin1Char('"'))
        return QChar(0x201D);
    if (c == QLatin1Char('\\'))
        return QChar(0x29F5);
    return c;
}

bool isAddressCharacter(QChar c)
{
    // Letters and digits of any script pass, not only ASCII ones, so "č" stays in an address.
    if (c.isLetterOrNumber())
        return true;
    static const QString allowed = QStringLiteral(".!#$*+/=^_`{|}~-@");
    return allowed.contains(c);
}

void writeError(const QByteArray &line)
{
    std::fputs(line.constData(), stderr);
    std::fflush(stderr);
}

// Only failed leads to a message on standard error; notAFile ends the hand-off silently.
enum class PathStatus { regularFile, notAFile, failed };

// A not-found kind of result (no such file, a path through a non-folder, a name too long) is
// simply not a file; any other failure to read the status is a local failure.
PathStatus statusOf(const QString &path)
{
    // stat follows symbolic links, so a link to a regular file counts as one and a dangling link
    // gives ENOENT.
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) == 0)
        return S_ISREG(info.st_mode) ? PathStatus::regularFile : PathStatus::notAFile;
    if (errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG)
        return PathStatus::notAFile;
    return PathStatus::failed;
}

bool hasPdfExtension(const QString &path)
{
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // The comparison is case-sensitive and looks at the last dot only: "a.tar.pdf" passes, "a.PDF"
    // and "a.pdf.txt" do not. A path ending in "/" leaves an empty name, which has no dot and
    // fails.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && QStringView(name).mid(dot) == QLatin1String(".pdf");
}

std::optional<int> startXdgEmail(const QString &program, const QStringList &arguments)
{
    QProcess process;
    // The child writes straight to this process's output and error streams, so no pipe has to be
    // drained while waiting; the null device keeps it from waiting for input.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForStarted(-1))
        return std::nullopt;
    // xdg-email may stay until the mail program it started ends (Thunderbird started anew does).
    process.waitForFinished(-1);
    // After a crash exitCode() is not meaningful, so a crash is reported as absent, just like a
    // failed start.
    if (process.exitStatus() != QProcess::NormalExit)
        return std::nullopt;
    return process.exitCode();
}

} // namespace

bool isComposeEmailStart(const QStringList &arguments)
{
    return arguments.size() >= 2 && arguments.at(1) == QLatin1String("--compose-email");
}

QString composeRecipient(const QString &recipient)
{
    QString out;
    for (const QChar c : recipient) {
        if (isAddressCharacter(c))
            out.append(c);
    }
    // xdg-email would read a leading "-" as an option. This runs after the filter, because
    // dropping characters can bring a "-" to the front: "?-a@b" first becomes "-a@b", then "a@b".
    while (out.startsWith(QLatin1Char('-')))
        out.remove(0, 1);
    const qsizetype at = out.indexOf(QLatin1Char('@'));
    // at is -1 without an "@" and 0 with an empty local part. In "a@b,c@d" the filter drops the
    // comma, leaving "a@bc@d" with "@" at 1 and 4, so the whole recipient is dropped rather than
    // cut to one address.
    if (at <= 0 || at != out.lastIndexOf(QLatin1Char('@')) || at == out.size() - 1)
        return QString();
    return out;
}

QString composeSubject(const QString &subject)
{
    QString out;
    out.reserve(subject.size());
    for (const QChar c : subject) {
        // Each control character becomes one blank, so CR LF inside the subject gives two; only
        // blanks at the ends are trimmed.
        if (isControl(c))
            out.append(QLatin1Char(' '));
        else if (c == QLatin1Char(','))
            out.append(QChar(0x201A));
        else
            out.append(neutralQuoteOrBackslash(c));
    }
    return out.trimmed();
}

QString composeBody(const QString &body)
{
    QString lines = body;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QString out;
    out.reserve(lines.size());
    for (const QChar c : lines) {
        // Line feed and tab are controls too, so both must be tested before isControl or they
        // would be lost. "a\tb" becomes "a b", while a lone CR disappears.
        if (c == QLatin1Char('\n'))
            out.append(c);
        else if (c == QLatin1Char('\t'))
            out.append(QLatin1Char(' '));
        else if (!isControl(c))
            out.append(neutralQuoteOrBackslash(c));
    }
    return out;
}

QStringList xdgEmailArguments(const QString &recipient, const QString &subject, const QString &body,
                              const QString &pdfPath)
{
    // The texts are UTF-8 (QProcess encodes arguments so); without --utf8, xdg-email converts
    // them from the locale's character set and mangles "č" under a C locale.
    QStringList arguments{QStringLiteral("--utf8")};
    const QString cleanSubject = composeSubject(subject);
    const QString cleanBody = composeBody(body);
    if (!cleanSubject.isEmpty())
        arguments << QStringLiteral("--subject") << cleanSubject;
    // Trimming serves only the test: a body of nothing but blanks and line breaks is left out, any
    // other keeps its outer blank lines.
    if (!cleanBody.trimmed().isEmpty())
        arguments << QStringLiteral("--body") << cleanBody;
    arguments << QStringLiteral("--attach") << pdfPath;
    const QString cleanRecipient = composeRecipient(recipient);
    if (!cleanRecipient.isEmpty())
        arguments << cleanRecipient;
    return arguments;
}

int sendMailWithAttachment(const QString &recipient, const QString &subject, const QString &body,
                           const QString &pdfPath, const MailProgram &mailProgram)
{
    // Calling an empty std::function would throw std::bad_function_call.
    if (!mailProgram)
        return 2;
    // The leading "/" also keeps the path from being taken for an option when it follows
    // "--attach".
    if (!pdfPath.startsWith(QLatin1Char('/')) || !hasPdfExtension(pdfPath))
        return 2;
    switch (statusOf(pdfPath)) {
    case PathStatus::regularFile:
        break;
    case PathStatus::notAFile:
        return 2;
    case PathStatus::failed:
        writeError("Trevalo email handoff failed locally.\n");
        return 2;
    }
    const std::optional<int> result = mailProgram(xdgEmailArguments(recipient, subject, body, pdfPath));
    if (!result) {
        writeError("Trevalo email handoff failed locally.\n");
        return 2;
    }
    if (*result == 0)
        return 0;
    writeError("Trevalo email handoff xdg-email result: " + QByteArray::number(*result) + "\n");
    return 2;
}

int runComposeEmail(const QStringList &arguments)
{
    // Six entries are the program, the switch and the four values, which sit at indexes 2 to 5.
    if (!isComposeEmailStart(arguments) || arguments.size() != 6)
        return 2;
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
    if (program.isEmpty())
        return 2;
    // Capturing program by reference is enough, since the callable is used only during the call
    // below.
    const MailProgram mailProgram = [&program](const QStringList &xdgArguments) {
        return startXdgEmail(program, xdgArguments);
    };
    return sendMailWithAttachment(arguments.at(2), arguments.at(3), arguments.at(4), arguments.at(5), mailProgram);
}

} // namespace korvik::runner
