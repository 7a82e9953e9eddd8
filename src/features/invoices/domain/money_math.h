#pragma once

#include <QString>
#include <QtGlobal>

namespace korvik::invoices {

// Integer money arithmetic that never wraps. Products of two 64-bit values (quantity x price,
// amount x rate, amount x basis points) are formed in 128 bits, so only a result that itself
// leaves 64 bits is refused, with a RangeError carrying the given user text. Signed overflow
// is undefined behaviour in C++, not a wrapped value, so it must not happen at all.
namespace money {

// (a x b + addend) / divisor, truncated toward zero like the integer division of the stored
// formulas. divisor must be positive.
qint64 mulAddDiv(qint64 a, qint64 b, qint64 addend, qint64 divisor, const QString &refusal);

// a x numerator / denominator rounded half up (toward plus infinity on a tie), for the
// proportional share of an amount. denominator must be positive.
qint64 mulDivRoundHalfUp(qint64 a, qint64 numerator, qint64 denominator, const QString &refusal);

// An amount of a foreign currency in RSD: (amount x rate + 500000) / 1000000, the rate scaled
// by 1,000,000. Refuses a result outside 64 bits with "Iznos u dinarima je prevelik.
// Proverite iznos i kurs.".
qint64 toRsd(qint64 amountMinor, qint64 rateScaled);

qint64 add(qint64 a, qint64 b, const QString &refusal);
qint64 subtract(qint64 a, qint64 b, const QString &refusal);

} // namespace money

} // namespace korvik::invoices
