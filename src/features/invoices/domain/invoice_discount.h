#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace korvik::invoices {

// Percentage discounts in basis points: 0..10000 for 0 % to 100 %.
class InvoiceDiscount
{
public:
    static constexpr qint64 maxBasisPoints = 10000;

    // One to three digits, optionally "." or "," and one or two digits, after trimming:
    // "12,5" gives 1250, "7.25" 725, "100" 10000. Absent for anything else and above 100 %.
    static std::optional<qint64> parse(const QString &text);
    // The whole percent, ",", two digits: 1250 gives "12,50", 0 gives "0,00".
    static QString format(qint64 basisPoints);
    // amount x basis points, rounded half up to minor units; exact for any amount. Refuses
    // basis points outside 0..10000 and a negative amount with an ArgumentError.
    static qint64 amount(qint64 amountMinor, qint64 basisPoints);
    // The amount less its discount; the same refusals.
    static qint64 net(qint64 amountMinor, qint64 basisPoints);
};

} // namespace korvik::invoices
