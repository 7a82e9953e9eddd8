#include "core/formatters/currency_formatter.h"

#include "core/errors/errors.h"

#include <QRegularExpression>

#include <limits>

namespace korvik::formatters {

namespace {

constexpr char16_t kNoBreakSpace = u'\u00A0';

QString formatMoney(qint64 amountMinor, const QString &code)
{
    // Through the unsigned magnitude, so the most negative amount has a magnitude too.
    const quint64 magnitude =
        amountMinor < 0 ? 0 - static_cast<quint64>(amountMinor) : static_cast<quint64>(amountMinor);
    const QString whole = QString::number(magnitude / 100);
    const quint64 cents = magnitude % 100;

    QString text;
    text.reserve(whole.size() + whole.size() / 3 + code.size() + 6);
    if (amountMinor < 0)
        text += QLatin1Char('-');
    for (qsizetype i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0)
            text += QLatin1Char('.');
        text += whole.at(i);
    }
    text += QLatin1Char(',');
    text += QLatin1Char(static_cast<char>('0' + cents / 10));
    text += QLatin1Char(static_cast<char>('0' + cents % 10));
    text += QChar(kNoBreakSpace);
    text += code;
    return text;
}

// ASCII digits only: \d would also take other scripts' digits.
const QRegularExpression &decimalPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^(-?)([0-9]+)(?:\\.([0-9]+))?$"));
    return pattern;
}

// Accumulates digits into value, refusing instead of wrapping past int64.
bool appendDigits(quint64 &value, QStringView digits)
{
    constexpr quint64 limit = static_cast<quint64>(std::numeric_limits<qint64>::max());
    for (const QChar c : digits) {
        const quint64 digit = static_cast<quint64>(c.unicode() - u'0');
        if (value > (limit - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    return true;
}

} // namespace

QString formatRsd(qint64 amountMinor)
{
    static const QString rsd = QStringLiteral("RSD");
    return formatMoney(amountMinor, rsd);
}

QString formatCurrency(qint64 amountMinor, const QString &currencyCode)
{
    return formatMoney(amountMinor, currencyCode);
}

std::optional<qint64> parseDecimalToMinor(const QString &text, int scale)
{
    if (scale < 1 || scale > 18)
        throw ArgumentError(QStringLiteral("scale"), QStringLiteral("Broj decimala mora biti između 1 i 18."));

    QString normalized = text.trimmed();
    normalized.remove(QLatin1Char(' '));
    if (normalized.contains(QLatin1Char(','))) {
        normalized.remove(QLatin1Char('.'));
        normalized.replace(QLatin1Char(','), QLatin1Char('.'));
    }

    const QRegularExpressionMatch m = decimalPattern().match(normalized);
    if (!m.hasMatch())
        return std::nullopt;
    const QStringView whole = m.capturedView(2);
    const QStringView fraction = m.capturedView(3);
    if (fraction.size() > scale)
        return std::nullopt;

    // The whole part and the padded fraction are one digit string of the scaled value;
    // it must fit int64 as a whole, not only its whole part.
    quint64 value = 0;
    if (!appendDigits(value, whole) || !appendDigits(value, fraction))
        return std::nullopt;
    for (qsizetype i = fraction.size(); i < scale; ++i) {
        if (!appendDigits(value, u"0"))
            return std::nullopt;
    }
    const auto result = static_cast<qint64>(value);
    return m.capturedView(1).isEmpty() ? result : -result;
}

} // namespace korvik::formatters
