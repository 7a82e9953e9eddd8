#pragma once

#include <QString>

#include <functional>
#include <optional>

class QLineEdit;
class QScrollArea;
class QWidget;

namespace korvik::forms {
class Form;
class FormField;
} // namespace korvik::forms

namespace korvik::settings {

// The scrolling body of a settings page: `content` padded with the page inset, in a scroll
// area that honours height-for-width.
QScrollArea *settingsScrollArea(QWidget *content);

// A one-line text field of a form: the line edit keyed "field-" + key, labelled by a
// RequiredFieldLabel and refused blank with `requiredMessage` when that is given.
forms::FormField *makeTextField(forms::Form &form, const QString &key, const QString &label,
                                const std::optional<QString> &requiredMessage = std::nullopt);
QLineEdit *lineEditOf(const forms::FormField *field);

// Shows the payment QR check's text under a bank-account field as a warning: worked out when
// the trader leaves the field (and by `checkAccountNow`), gone as soon as the number passes.
// A number that fails is still accepted; its documents only go without a payment QR code.
void followAccountCheck(forms::FormField *field);
void checkAccountNow(forms::FormField *field);

// A card of a settings page: the compact heading `title` over `content`.
QWidget *settingsCard(const QString &title, QWidget *content);

// `input` under a plain caption `label`.
QWidget *labelledInput(const QString &label, QWidget *input);

// A trimmed text, absent when blank: how the optional company texts are stored.
std::optional<QString> blankAsAbsent(const QString &text);

} // namespace korvik::settings
