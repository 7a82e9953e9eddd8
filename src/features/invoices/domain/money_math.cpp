#include "features/invoices/domain/money_math.h"

#include "core/errors/errors.h"

#include <limits>

namespace korvik::invoices::money {

namespace {

// GCC and Clang offer a 128-bit integer as an extension; __extension__ keeps -Wpedantic quiet.
__extension__ using Int128 = __int128;

qint64 narrow(Int128 value, const QString &refusal)
{
    if (value > std::numeric_limits<qint64>::max() || value < std::numeric_limits<qint64>::min())
        throw RangeError(refusal);
    return static_cast<qint64>(value);
}

void requirePositive(qint64 divisor)
{
    if (divisor <= 0)
        throw ArgumentError(QStringLiteral("divisor"), QStringLiteral("Delilac mora biti pozitivan."));
}

} // namespace

qint64 mulAddDiv(qint64 a, qint64 b, qint64 addend, qint64 divisor, const QString &refusal)
{
    requirePositive(divisor);
    // |a x b| < 2^126 and |addend| < 2^63, so the sum stays far inside 128 bits.
    const Int128 numerator = static_cast<Int128>(a) * b + addend;
    return narrow(numerator / divisor, refusal);
}

qint64 mulDivRoundHalfUp(qint64 a, qint64 numerator, qint64 denominator, const QString &refusal)
{
    requirePositive(denominator);
    const Int128 product = static_cast<Int128>(a) * numerator;
    // Floor division first, so a negative product rounds the same way as a positive one.
    Int128 quotient = product / denominator;
    Int128 remainder = product % denominator;
    if (remainder < 0) {
        quotient -= 1;
        remainder += denominator;
    }
    if (remainder * 2 >= denominator)
        quotient += 1;
    return narrow(quotient, refusal);
}

qint64 toRsd(qint64 amountMinor, qint64 rateScaled)
{
    static const QString refusal = QStringLiteral("Iznos u dinarima je prevelik. Proverite iznos i kurs.");
    constexpr qint64 rateScale = 1000000;
    return mulAddDiv(amountMinor, rateScaled, rateScale / 2, rateScale, refusal);
}

qint64 add(qint64 a, qint64 b, const QString &refusal)
{
    return narrow(static_cast<Int128>(a) + b, refusal);
}

qint64 subtract(qint64 a, qint64 b, const QString &refusal)
{
    return narrow(static_cast<Int128>(a) - b, refusal);
}

} // namespace korvik::invoices::money
