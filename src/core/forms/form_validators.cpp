/*
 * Checks field texts and returns nothing or the message to show; a missing text counts as empty.
 */
#include "core/forms/form_validators.h"

#include <QRegularExpression>

namespace korvik::forms {

std::optional<QString> requiredFieldValidator(const std::optional<QString> &text, const QString &message)
{
    if (text && !text->trimmed().isEmpty())
        return std::nullopt;
    return message;
}

std::optional<QString> optionalEmailValidator(const std::optional<QString> &text)
{
    const QString trimmed = text.value_or(QString()).trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // The pattern sees the trimmed text, so spaces around a pasted value pass while a space inside
    // it fails.
    static const QRegularExpression email(QStringLiteral("^[^\\s@]+@[^\\s@]+\\.[^\\s@]+$"));
    if (email.match(trimmed).hasMatch())
        return std::nullopt;
    return QStringLiteral("Unesite ispravnu email adresu");
}

} // namespace korvik::forms
