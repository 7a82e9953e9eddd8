#include "features/invoices/domain/sef_money_math.h"

#include "core/errors/errors.h"

#include <limits>

namespace korvik::invoices {

namespace {

// GCC and Clang offer a 128-bit integer as an extension; __extension__ keeps -Wpedantic quiet.
__extension__ using Int128 = __int128;

[[noreturn]] void refuseLine()
{
    throw ArgumentError(QStringLiteral("lineAmountMinor"), QStringLiteral("SEF obična stavka mora biti nenegativna."));
}

} // namespace

qint64 SefMoneyMath::lineAmountMinor(qint64 quantityMilli, qint64 unitPriceTenThousandths)
{
    // |quantity x price| < 2^126, so neither the product nor the rounding addend can wrap.
    const Int128 product = static_cast<Int128>(quantityMilli) * unitPriceTenThousandths;
    if (product < 0)
        refuseLine();
    const Int128 amount = (product + 50000) / 100000;
    if (amount > std::numeric_limits<qint64>::max())
        refuseLine();
    return static_cast<qint64>(amount);
}

} // namespace korvik::invoices
