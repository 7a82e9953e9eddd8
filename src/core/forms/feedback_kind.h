#pragma once

#include <QString>

#include <optional>

namespace korvik::forms {

// The kinds of a central notice, in declaration order. Success and information are passive
// (they close by themselves after 5 s and leave the window usable); warning, error and
// validation block the window until the user presses "U redu".
enum class FeedbackKind { Success, Warning, Error, Information, Validation };

bool isBlocking(FeedbackKind kind);
inline bool isPassive(FeedbackKind kind)
{
    return !isBlocking(kind);
}

// "Uspešno", "Upozorenje", "Greška", "Obaveštenje", "Proverite podatke".
QString feedbackTitle(FeedbackKind kind);

// Guesses the kind of a bare message text from its words. Error words are looked for first,
// so "Podešavanja nisu sačuvana." is an error; a text with no known word (or none at all) is
// treated as an error.
FeedbackKind legacyFeedbackKind(const std::optional<QString> &text);

} // namespace korvik::forms
