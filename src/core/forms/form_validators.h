#pragma once

#include <QString>

#include <optional>

namespace korvik::forms {

// A field validator gives absent for a valid text, else the error text the field shows.

// Valid when the text, trimmed of white space, is not empty.
std::optional<QString> requiredFieldValidator(const std::optional<QString> &text,
                                              const QString &message = QStringLiteral("Obavezno polje"));

// An empty text passes; otherwise one "@" between parts without spaces or "@", and a dot
// after it.
std::optional<QString> optionalEmailValidator(const std::optional<QString> &text);

} // namespace korvik::forms
