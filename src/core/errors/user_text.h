#pragma once

#include <QString>

#include <exception>

namespace korvik {

// The one boundary between a caught failure and a screen: the text to show for it. Our own
// errors (korvik::Error) give their Serbian message; everything technical gives `fallback`:
// SQLite's messages and the other database errors, English internals raised with a
// TechnicalText, exceptions of libraries and the standard library, thrown values that are no
// exception, and an empty message. Decided by the error's type and its user-text mark, never
// by reading the message.
QString userFacingText(const std::exception &error, const QString &fallback);
// The same for a stored failure; a null pointer gives `fallback`.
QString userFacingText(std::exception_ptr error, const QString &fallback);

} // namespace korvik
