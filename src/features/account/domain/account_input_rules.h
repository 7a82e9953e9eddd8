#pragma once

#include <QString>

#include <optional>

// The rules of what a user types into the account screens. Each gives absent for a valid
// text, else the Serbian error text the field shows; absent input counts as empty.
namespace korvik::account {

// At least 8 UTF-16 code units (nothing trimmed), at least one ASCII letter and one digit.
std::optional<QString> validateNewAccountPassword(const std::optional<QString> &text);

// A first or last name, trimmed: not empty, at most 60 characters. `word` is "ime" or
// "prezime", as the texts name the field.
std::optional<QString> validateProfileName(const std::optional<QString> &text, const QString &word);

// Trimmed, not empty, one "@" between parts without blanks or "@" and a point after it.
std::optional<QString> validateAccountEmail(const std::optional<QString> &text);

} // namespace korvik::account
