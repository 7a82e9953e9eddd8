/*
 * Checks the texts typed into the account forms, testing the rules in a fixed order and returning
 * the Serbian text of the first one that fails. The checks keep no state beyond one compiled
 * pattern, so a form field can use them directly as its validator.
 */
#include "features/account/domain/account_input_rules.h"

#include <QRegularExpression>

namespace korvik::account {

std::optional<QString> validateNewAccountPassword(const std::optional<QString> &text)
{
    const QString password = text.value_or(QString());
    if (password.isEmpty())
        return QStringLiteral("Unesite lozinku.");
    if (password.size() < 8)
        return QStringLiteral("Lozinka mora imati najmanje 8 karaktera.");
    bool letter = false;
    bool digit = false;
    for (const QChar c : password) {
        const char16_t u = c.unicode();
        // Plain ASCII ranges: "čččč1234" has eight units and digits but no letter by this test, so
        // it fails, while "abcd1234" passes.
        letter = letter || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
        digit = digit || (u >= u'0' && u <= u'9');
    }
    if (!letter || !digit)
        return QStringLiteral("Lozinka mora sadržati slova i cifre.");
    return std::nullopt;
}

std::optional<QString> validateProfileName(const std::optional<QString> &text, const QString &word)
{
    const QString name = text.value_or(QString()).trimmed();
    if (name.isEmpty())
        return QStringLiteral("Unesite ") + word + QLatin1Char('.');
    if (name.size() > 60)
        return QStringLiteral("Najviše 60 karaktera za ") + word + QLatin1Char('.');
    return std::nullopt;
}

std::optional<QString> validateAccountEmail(const std::optional<QString> &text)
{
    const QString email = text.value_or(QString()).trimmed();
    if (email.isEmpty())
        return QStringLiteral("Unesite email adresu.");
    static const QRegularExpression shape(QStringLiteral("^[^\\s@]+@[^\\s@]+\\.[^\\s@]+$"));
    if (!shape.match(email).hasMatch())
        return QStringLiteral("Unesite ispravnu email adresu.");
    return std::nullopt;
}

} // namespace korvik::account
