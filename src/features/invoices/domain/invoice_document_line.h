#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace korvik::invoices {

// The amount of a line before any discount: quantity in thousandths times the unit price in
// minor units, divided by 1000 and truncated; with a price in ten-thousandths of the currency
// unit, (quantity x that price + 50000) / 100000, truncated. The product is formed in 128
// bits; a result outside 64 bits throws RangeError "Iznos stavke je prevelik. Proverite
// količinu i cenu." instead of wrapping.
qint64 lineGrossAmountMinor(qint64 quantityMilli, qint64 unitPriceMinor,
                            const std::optional<qint64> &unitPriceTenThousandths);

// One line of an invoice PDF or of the live preview.
struct InvoiceDocumentLine
{
    QString description;
    std::optional<QString> descriptionJson;
    qint64 quantityMilli = 0;
    std::optional<QString> unit;
    qint64 unitPriceMinor = 0;
    std::optional<qint64> unitPriceTenThousandths;
    qint64 discountBasisPoints = 0;
    // The line's share of the document total (after all discounts).
    qint64 totalAmountMinor = 0;

    qint64 grossAmountMinor() const;

    friend bool operator==(const InvoiceDocumentLine &, const InvoiceDocumentLine &) = default;
};

} // namespace korvik::invoices
