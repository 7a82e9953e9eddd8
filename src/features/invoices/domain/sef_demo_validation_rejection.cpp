/*
 * Interprets SEF's answers to a send and picks the user's text for them. An HTTP answer goes
 * through parse; a stored error is first split into status and JSON by fromStoredError and then
 * passes through the same parse, so both sources obey the same rules. An absent result means only
 * that no correctable rejection was recognised, not that the send succeeded. The two message
 * functions work on what the caller has already decided: an uncertain outcome or a rejection.
 */
#include "features/invoices/domain/sef_demo_validation_rejection.h"

#include "core/json/json.h"

#include <QRegularExpression>

namespace korvik::invoices {

namespace {

// The first text value among the members whose name equals `key` without regard to case;
// values of other types are passed over.
std::optional<QString> textMember(const Json &object, QStringView key)
{
    // Walks the members because find would match case exactly. With {"errorcode": 5, "ErrorCode":
    // "X"} the number is skipped and "X" is returned; a blank text ends the search and comes back
    // empty.
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (QString::fromStdString(it.key()).compare(key, Qt::CaseInsensitive) != 0)
            continue;
        if (const std::optional<QString> text = json::toQString(it.value()))
            return text->trimmed();
    }
    return std::nullopt;
}

std::optional<Json> jsonObject(const QString &text)
{
    // Unparsable text and valid JSON of another kind, such as an array, both end as no value, so
    // callers have one case to handle.
    try {
        Json value = json::parse(text);
        if (value.is_object())
            return value;
    } catch (const std::exception &) {
        // Not JSON: no structured answer.
    }
    return std::nullopt;
}

} // namespace

std::optional<SefDemoValidationRejection> SefDemoValidationRejection::parse(std::optional<int> httpStatus,
                                                                            const std::optional<QString> &body)
{
    if (!httpStatus || (*httpStatus != 400 && *httpStatus != 422) || !body)
        return std::nullopt;
    const std::optional<Json> object = jsonObject(*body);
    if (!object)
        return std::nullopt;
    const std::optional<QString> errorCode = textMember(*object, u"ErrorCode");
    const std::optional<QString> message = textMember(*object, u"Message");
    const std::optional<QString> fieldName = textMember(*object, u"FieldName");
    // All three texts are required together; a code and message without a field name are not
    // treated as a rejection.
    if (!errorCode || errorCode->isEmpty() || !message || message->isEmpty() || !fieldName || fieldName->isEmpty())
        return std::nullopt;
    // The optional character lets "RequestId", "request id" and "request-id" all match.
    static const QRegularExpression notAValidationRejection(QStringLiteral("duplicat|already|exist|request.?id"),
                                                            QRegularExpression::CaseInsensitiveOption);
    // Code and message are searched as one text, so a hint in either is enough; the field name is
    // not searched.
    if (notAValidationRejection.match(*errorCode + QLatin1Char(' ') + *message).hasMatch())
        return std::nullopt;
    return SefDemoValidationRejection{*errorCode, *message, *fieldName};
}

std::optional<SefDemoValidationRejection>
SefDemoValidationRejection::fromStoredError(const std::optional<QString> &storedError)
{
    if (!storedError)
        return std::nullopt;
    // Anchored at the very end (\z): a text with anything after the closing brace, even a
    // line break, is not this form.
    static const QRegularExpression storedForm(
        QRegularExpression::anchoredPattern(QStringLiteral("HTTP (400|422): (\\{.*\\})")),
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = storedForm.match(*storedError);
    if (!match.hasMatch())
        return std::nullopt;
    // The pattern admits only 400 or 422, so toInt cannot fail here. parse still applies the
    // duplicate test, so a stored duplicate complaint yields no rejection.
    return parse(match.captured(1).toInt(), match.captured(2));
}

QString sefUnknownOutcomeUserMessage(const std::optional<QString> &detail)
{
    if (detail) {
        if (const std::optional<Json> object = jsonObject(*detail)) {
            // Unlike parse, this lookup needs the exact spelling "ErrorCode". The detail must also
            // be bare JSON: one that starts with "HTTP 400: " does not parse and gets the general
            // sentence.
            const auto code = object->find("ErrorCode");
            const std::optional<QString> text = code == object->end() ? std::nullopt : json::toQString(*code);
            static const QRegularExpression duplicate(QStringLiteral("duplicat|alreadyexists"),
                                                      QRegularExpression::CaseInsensitiveOption);
            if (text && duplicate.match(*text).hasMatch()) {
                return QStringLiteral("SEF prijavljuje da dokument već postoji. Proverite prethodno slanje. Nemojte "
                                      "ga ponovo slati dok se status ne proveri.");
            }
        }
    }
    return QStringLiteral(
        "Nije moguće potvrditi da li je SEF primio fakturu. Nemojte je ponovo slati dok se status ne proveri.");
}

QString sefRejectionUserMessage(const std::optional<SefDemoValidationRejection> &rejection)
{
    if (!rejection)
        return QStringLiteral("Proverite podatke dokumenta.");
    const QString field = rejection->fieldName.toLower();
    const QString code = rejection->errorCode.toLower();
    const auto names = [&](QLatin1StringView part) { return field.contains(part) || code.contains(part); };
    // The specific tests come before the general one: the code "IssueDateRequired" gets the issue
    // date sentence, not the one about missing data.
    if (names(QLatin1StringView("issuedate")))
        return QStringLiteral("Datum izdavanja nije prihvaćen. Proverite datum izdavanja dokumenta.");
    if (names(QLatin1StringView("unitcode")))
        return QStringLiteral("Jedinica mere stavke nije prihvaćena. Proverite jedinice mere stavki.");
    // Only the code is examined here, since a field name says which value is concerned, not that
    // it is absent.
    if (code.contains(QLatin1StringView("required")) || code.contains(QLatin1StringView("missing")))
        return QStringLiteral("Nedostaju obavezni podaci. Proverite podatke izdavaoca, kupca i stavki.");
    return QStringLiteral("Podaci dokumenta nisu prihvaćeni. Proverite dokument pre ponovnog slanja.");
}

} // namespace korvik::invoices
