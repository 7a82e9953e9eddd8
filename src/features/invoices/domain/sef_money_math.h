#pragma once

#include <QtGlobal>

namespace korvik::invoices {

// Money operations of the SEF document mapping.
class SefMoneyMath
{
public:
    SefMoneyMath() = delete;

    // The amount of an ordinary SEF line in minor units: quantity in thousandths times unit price
    // in ten-thousandths (a product in units of 10^-7), rounded half up to para. The product is
    // formed in 128 bits, so large lines never wrap. A negative product, and a result beyond
    // 64 bits, throw ArgumentError "SEF obična stavka mora biti nenegativna.".
    static qint64 lineAmountMinor(qint64 quantityMilli, qint64 unitPriceTenThousandths);
};

} // namespace korvik::invoices
