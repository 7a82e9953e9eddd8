/*
 * Converts percentage discounts between text and basis points and applies them to amounts. Both
 * amount() and net() pass through the same range check, and net() subtracts the already rounded
 * discount, so discount and net add up to the amount.
 */
#include "features/invoices/domain/invoice_discount.h"

#include "core/errors/errors.h"
#include "features/invoices/domain/money_math.h"

#include <QRegularExpression>

namespace korvik::invoices {

namespace {

const QRegularExpression &discountPattern()
{
    // ASCII digits only; \d would take other scripts' digits too.
    static const QRegularExpression pattern(QStringLiteral("^([0-9]{1,3})(?:[.,]([0-9]{1,2}))?$"));
    return pattern;
}

void requireDiscountable(qint64 amountMinor, qint64 basisPoints)
{
    if (basisPoints < 0 || basisPoints > InvoiceDiscount::maxBasisPoints || amountMinor < 0)
        throw ArgumentError(QStringLiteral("basisPoints"),
                            QStringLiteral("Rabat mora biti od 0 do 100%, a iznos nenegativan."));
}

} // namespace

std::optional<qint64> InvoiceDiscount::parse(const QString &text)
{
    const QRegularExpressionMatch m = discountPattern().match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const qint64 whole = m.capturedView(1).toLongLong();
    QString decimals = m.captured(2);
    // Padding on the right turns the decimals into hundredths: "12,5" has "5", which becomes "50",
    // giving 12 * 100 + 50 = 1250. Without decimals the text becomes "00".
    while (decimals.size() < 2)
        decimals += QLatin1Char('0');
    const qint64 value = whole * 100 + decimals.toLongLong();
    // The pattern lets three digits through, so "100,01" (10001) and "999" are turned away here.
    if (value > maxBasisPoints)
        return std::nullopt;
    return value;
}

QString InvoiceDiscount::format(qint64 basisPoints)
{
    // Negating as unsigned is defined even for the smallest qint64. The sign is kept apart because
    // -5 has a whole part of 0 and must still give "-0,05".
    const quint64 magnitude =
        basisPoints < 0 ? 0 - static_cast<quint64>(basisPoints) : static_cast<quint64>(basisPoints);
    const QString sign = basisPoints < 0 ? QStringLiteral("-") : QString();
    return sign + QString::number(magnitude / 100) + QLatin1Char(',') +
           QString::number(magnitude % 100).rightJustified(2, QLatin1Char('0'));
}

qint64 InvoiceDiscount::amount(qint64 amountMinor, qint64 basisPoints)
{
    requireDiscountable(amountMinor, basisPoints);
    // The result never exceeds the amount, so only the product needs the wider type.
    return money::mulAddDiv(amountMinor, basisPoints, 5000, 10000, QString());
}

qint64 InvoiceDiscount::net(qint64 amountMinor, qint64 basisPoints)
{
    return amountMinor - amount(amountMinor, basisPoints);
}

} // namespace korvik::invoices
