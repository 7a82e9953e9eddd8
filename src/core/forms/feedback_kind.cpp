/*
 * Gives a notice kind its blocking behaviour and its title, and derives a kind from a bare message
 * by trying word patterns in a fixed order, where the first match wins.
 */
#include "core/forms/feedback_kind.h"

#include <QRegularExpression>

#include <array>

namespace korvik::forms {

bool isBlocking(FeedbackKind kind)
{
    // isPassive is the negation of this, so a new kind not listed here would close by itself after
    // the delay.
    return kind == FeedbackKind::Warning || kind == FeedbackKind::Error || kind == FeedbackKind::Validation;
}

QString feedbackTitle(FeedbackKind kind)
{
    // Without a default branch the compiler can warn when a new kind has no title.
    switch (kind) {
    case FeedbackKind::Success:
        return QStringLiteral("Uspešno");
    case FeedbackKind::Warning:
        return QStringLiteral("Upozorenje");
    case FeedbackKind::Error:
        return QStringLiteral("Greška");
    case FeedbackKind::Information:
        return QStringLiteral("Obaveštenje");
    case FeedbackKind::Validation:
        return QStringLiteral("Proverite podatke");
    }
    return {};
}

FeedbackKind legacyFeedbackKind(const std::optional<QString> &text)
{
    struct Pattern
    {
        QRegularExpression expression;
        FeedbackKind kind;
    };
    // The stems match anywhere in the text, so order decides: "neuspešno" contains the success
    // stem "uspešn", but "neuspe" is tried earlier and makes it an error. "Unesite ispravnu email
    // adresu" has no error stem and becomes a validation notice.
    static const std::array<Pattern, 5> patterns = {{
        {QRegularExpression(
             QStringLiteral("nije|nisu|grešk|neuspe|ne može|ne mogu|nevaže|nedostaj|previše|pokušaj|proverite")),
         FeedbackKind::Error},
        {QRegularExpression(QStringLiteral("unesite|popunite|obavezno polje")), FeedbackKind::Validation},
        {QRegularExpression(QStringLiteral("upozorenje|pažnja|ističe")), FeedbackKind::Warning},
        {QRegularExpression(QStringLiteral("sačuvan|kopiran|završen|uspešn|uklonjen|poslat|prosleđen|promenjen|"
                                           "odobren|označena|stići|obrisan")),
         FeedbackKind::Success},
        {QRegularExpression(QStringLiteral("u toku|proveravam|preuzimam")), FeedbackKind::Information},
    }};
    // Full Unicode lower-casing, so "GREŠKA" and "Ističe" match as well.
    const QString lowered = text.value_or(QString()).toLower();
    for (const Pattern &pattern : patterns) {
        if (pattern.expression.match(lowered).hasMatch())
            return pattern.kind;
    }
    return FeedbackKind::Error;
}

} // namespace korvik::forms
