#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace korvik::runner {

// The e-mail hand-off mode: the program started as
//   korvik_app --compose-email RECIPIENT SUBJECT BODY PDF-PATH
// hands the message to the desktop's mail program through xdg-email and ends with 0 (handed
// off) or 2 (anything else: wrong argument count, no xdg-email, a bad PDF path, any other
// result of xdg-email, a local failure). xdg-email cannot report a cancel, so 1 does not occur
// here. It is decided first in main, before the application object and the single-instance
// lock, so it runs beside the main program; it makes no window.

// Whether these arguments (the program first) start the mode: the first argument after the
// program is exactly "--compose-email".
bool isComposeEmailStart(const QStringList &arguments);

// Starts the mail program with the argument vector (never through a shell); its exit code, or
// absent when it could not be started.
using MailProgram = std::function<std::optional<int>(const QStringList &arguments)>;

// The texts as they go to xdg-email. The recipient keeps only the characters of a plain
// address (no blanks, quotes, commas, semicolons, angle brackets, "?", "&", "%", ":", "\" or
// control characters, no leading "-"), and is dropped unless it is then one "local@domain".
// The subject's control characters and line breaks become blanks; in subject and body quotes
// become typographic quotes and backslashes "⧵", and the subject's commas "‚": mail clients'
// compose syntax (Thunderbird's "to='…',attachment='…'") and the shell's echo read those
// characters, so a client's name could otherwise add recipients or attachments. The body keeps
// its line breaks and commas (xdg-email percent-encodes it) but loses its other controls.
QString composeRecipient(const QString &recipient);
QString composeSubject(const QString &subject);
QString composeBody(const QString &body);

// The xdg-email arguments: "--utf8", then "--subject S" and "--body B" unless empty (xdg-email
// refuses an empty value), "--attach PATH", then the recipient when there is one.
QStringList xdgEmailArguments(const QString &recipient, const QString &subject, const QString &body,
                              const QString &pdfPath);

// The checks and the call: the PDF path absolute, its last element ending exactly in ".pdf",
// naming (after links) an existing regular file; then the mail program. Writes
// "Trevalo email handoff xdg-email result: N" to standard error for any exit code but 0, and
// "Trevalo email handoff failed locally." when the path's status cannot be read for another
// reason than its absence.
int sendMailWithAttachment(const QString &recipient, const QString &subject, const QString &body,
                           const QString &pdfPath, const MailProgram &mailProgram);

// The whole mode over the process's arguments (the program first): exactly four arguments
// after "--compose-email", and xdg-email found on PATH. Returns the exit code.
int runComposeEmail(const QStringList &arguments);

} // namespace korvik::runner
