/*
 * Validates payment data and joins it into the text of an IPS QR code. The build step first
 * normalizes every input, then runs all checks on the normalized values, and only then assembles
 * the fields, so what was checked is what gets written. Problems are collected in one list and
 * thrown together. The account helpers can also be called alone, to check an account before a
 * payment is built.
 */
#include "core/documents/ips_qr_payload.h"

#include <QRegularExpression>

namespace korvik::documents {

namespace {

// Counts the whole amount text: "RSD", the comma and two decimals take 6 characters, which leaves
// 12 digits before the comma.
constexpr qsizetype kAmountFieldMaxLength = 18;
// With a two-digit model, 23 characters remain for the reference.
constexpr qsizetype kModelAndReferenceMaxLength = 25;
constexpr qsizetype kPayerMaxCodePoints = 70;
const QString kAccountProblem = QStringLiteral("Račun primaoca nije validan (format ili kontrolni broj).");

// The remainder of a decimal digit string divided by 97, digit by digit, so a number of any
// length (a 23-digit reference) needs no big integer.
int mod97(QStringView digits)
{
    // The remainder stays below 97, so no step exceeds 96 * 10 + 9 = 969. For "195" it goes 1, 19,
    // 195 % 97 = 1. The digits must be ASCII, which callers check first.
    int remainder = 0;
    for (const QChar c : digits)
        remainder = (remainder * 10 + (c.unicode() - u'0')) % 97;
    return remainder;
}

bool isAllDigits(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// Adds messages instead of throwing, so one call can report both a wrong length and a forbidden
// character. The bar separates the payload's fields, so one inside a value would split it.
void validateText(const QString &value, const QString &label, qsizetype maximum, QStringList &messages)
{
    // Lengths in UTF-16 code units, as the IPS field limits are counted here.
    if (value.isEmpty())
        messages << label + QStringLiteral(" je obavezan.");
    else if (value.size() > maximum)
        messages << label + QStringLiteral(" može imati najviše ") + QString::number(maximum) +
                        QStringLiteral(" karaktera.");
    if (value.contains(QLatin1Char('|')) || value.contains(QLatin1Char('\r')) || value.contains(QLatin1Char('\n')))
        messages << label + QStringLiteral(" sadrži nedozvoljen separator ili novi red.");
}

// Every model gets the character and length checks; the control digits are checked for model 97
// alone.
bool referenceIsValid(const QString &model, const QString &reference)
{
    static const QRegularExpression digitsAndHyphens(QStringLiteral("^[0-9-]+$"));
    if (reference.isEmpty() || !digitsAndHyphens.match(reference).hasMatch())
        return false;
    if (model.size() + reference.size() > kModelAndReferenceMaxLength)
        return false;
    if (model == QLatin1String("97")) {
        // Two control digits and at least one digit to be checked. Hyphens were removed earlier in
        // build(), so one found here makes the reference invalid.
        if (reference.size() < 3 || !isAllDigits(reference))
            return false;
        // The control digits lead; the check reads them at the end.
        const QString rotated = reference.mid(2) + reference.left(2);
        // For "951" the rotated text is "195", which is 2 * 97 + 1, so the reference passes.
        if (mod97(rotated) != 1)
            return false;
    }
    return true;
}

} // namespace

// The base class is initialized before the member, so the list is joined before it is moved from.
IpsQrValidationException::IpsQrValidationException(QStringList messages, std::source_location where)
    : Error(messages.join(QLatin1Char('\n')), where), m_messages(std::move(messages))
{
}

QString IpsQrValidationException::kind() const
{
    return QStringLiteral("IpsQrValidationException");
}

// Settles the format only; a result may still have wrong control digits, which
// hasValidAccountControl() tests.
std::optional<QString> IpsQrPayload::normalizeAccount(const QString &account)
{
    static const QRegularExpression plain(QStringLiteral("^\\d{18}$"));
    static const QRegularExpression dashed(QStringLiteral("^(\\d{3})-(\\d{1,13})-(\\d{2})$"));
    const QString trimmed = account.trimmed();
    // \d would also take other scripts' digits; the account is ASCII digits only.
    if (plain.match(trimmed).hasMatch() && isAllDigits(trimmed))
        return trimmed;
    const QRegularExpressionMatch match = dashed.match(trimmed);
    if (!match.hasMatch())
        return std::nullopt;
    // The short middle part is padded to 13 digits: "111-123-45" becomes 111, 0000000000123 and 45
    // joined, 18 digits in all.
    const QString digits =
        match.captured(1) + match.captured(2).rightJustified(13, QLatin1Char('0')) + match.captured(3);
    if (isAllDigits(digits))
        return digits;
    return std::nullopt;
}

bool IpsQrPayload::hasValidAccountControl(const QString &eighteenDigits)
{
    return eighteenDigits.size() == 18 && isAllDigits(eighteenDigits) && mod97(eighteenDigits) == 1;
}

std::optional<QString> IpsQrPayload::accountProblem(const QString &account)
{
    // A blank account is no problem here, while build() reports it, because there an account is
    // required.
    if (account.trimmed().isEmpty())
        return std::nullopt;
    const std::optional<QString> digits = normalizeAccount(account);
    if (digits && hasValidAccountControl(*digits))
        return std::nullopt;
    return kAccountProblem;
}

QString IpsQrPayload::formatAmount(qint64 amountMinor)
{
    // Integer arithmetic keeps the amount exact: 123456 gives "RSD1234,56" and 5 gives "RSD0,05",
    // where the padding supplies the zero.
    const qint64 whole = amountMinor / 100;
    // The remainder of qint64's minimum is -8, so its magnitude always fits.
    const qint64 para = amountMinor % 100 < 0 ? -(amountMinor % 100) : amountMinor % 100;
    return QStringLiteral("RSD") + QString::number(whole) + QLatin1Char(',') +
           QString::number(para).rightJustified(2, QLatin1Char('0'));
}

QString IpsQrPayload::build(const IpsPaymentData &data)
{
    static const QRegularExpression whitespace(QStringLiteral("\\s"));
    static const QRegularExpression whitespaceOrHyphen(QStringLiteral("[\\s-]"));
    static const QRegularExpression whitespaceRuns(QStringLiteral("\\s+"));
    static const QRegularExpression paymentCodePattern(QStringLiteral("^[12][0-9]{2}$"));

    const std::optional<QString> account = normalizeAccount(data.account);
    const QString recipient = data.recipient.trimmed();
    const QString paymentCode = data.paymentCode.trimmed();
    const QString purpose = data.purpose.trimmed();
    QString model = data.model.trimmed();
    // "7" becomes "07". An empty model is not padded, as it would turn into "00" and pass the
    // two-digit check.
    if (!model.isEmpty())
        model = model.rightJustified(2, QLatin1Char('0'));
    QString reference = data.reference.trimmed();
    // Needs the padded model from above. Model 97 loses its hyphens, because its check takes
    // digits only, so "95-1" becomes "951"; other models keep them.
    reference.remove(model == QLatin1String("97") ? whitespaceOrHyphen : whitespace);
    std::optional<QString> payer;
    if (data.payer) {
        // Line breaks count as whitespace and become single spaces, so a payer entered over
        // several lines fits one field. A payer that is too long is dropped without a message,
        // since the field is optional.
        payer = data.payer->trimmed().replace(whitespaceRuns, QStringLiteral(" "));
        if (payer->toUcs4().size() > kPayerMaxCodePoints)
            payer.reset();
    }

    QStringList messages;
    if (data.amountMinor < 1)
        messages << QStringLiteral("Iznos mora biti veći od nule.");
    // The first half guards the dereference in the second.
    if (!account || !hasValidAccountControl(*account))
        messages << kAccountProblem;
    const QString amount = formatAmount(data.amountMinor);
    if (amount.size() > kAmountFieldMaxLength)
        messages << QStringLiteral("Iznos prelazi podržani IPS format.");
    validateText(recipient, QStringLiteral("Primalac"), 70, messages);
    validateText(purpose, QStringLiteral("Svrha"), 35, messages);
    // A payer that was only whitespace is empty by now and counts as absent.
    const bool hasPayer = payer && !payer->isEmpty();
    if (hasPayer)
        validateText(*payer, QStringLiteral("Uplatilac"), 70, messages);
    if (paymentCode.isEmpty())
        messages << QStringLiteral("Nedostaje šifra plaćanja.");
    else if (!paymentCodePattern.match(paymentCode).hasMatch())
        messages << QStringLiteral("Šifra plaćanja mora imati tri cifre i počinjati sa 1 ili 2.");
    if (model.size() != 2 || !isAllDigits(model))
        messages << QStringLiteral("Model mora imati dve cifre.");
    if (!referenceIsValid(model, reference))
        messages << QStringLiteral("Poziv na broj nije validan (format ili kontrolni broj modela 97).");
    // Nothing is assembled while a message exists. Past this point account holds a value, which
    // the dereference below relies on.
    if (!messages.isEmpty())
        throw IpsQrValidationException(std::move(messages));

    QStringList fields{
        QStringLiteral("K:PR"),          QStringLiteral("V:01"),           QStringLiteral("C:1"),
        QStringLiteral("R:") + *account, QStringLiteral("N:") + recipient, QStringLiteral("I:") + amount};
    if (hasPayer)
        fields << QStringLiteral("P:") + *payer;
    // Model and reference are joined without a separator; the model is two digits by now, so "97"
    // and "951" give "RO:97951".
    fields << QStringLiteral("SF:") + paymentCode << QStringLiteral("S:") + purpose
           << QStringLiteral("RO:") + model + reference;
    return fields.join(QLatin1Char('|'));
}

} // namespace korvik::documents
