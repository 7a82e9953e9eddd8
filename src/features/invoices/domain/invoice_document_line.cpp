/*
 * Holds the one formula for a line's gross amount, shared by item drafts and document lines so
 * that both give the same figure.
 */
#include "features/invoices/domain/invoice_document_line.h"

#include "features/invoices/domain/money_math.h"

namespace korvik::invoices {

qint64 lineGrossAmountMinor(qint64 quantityMilli, qint64 unitPriceMinor,
                            const std::optional<qint64> &unitPriceTenThousandths)
{
    static const QString refusal = QStringLiteral("Iznos stavke je prevelik. Proverite količinu i cenu.");
    // The exact price wins over the rounded one: 2000 x 12345 + 50000, over 100000, gives 247.
    if (unitPriceTenThousandths)
        return money::mulAddDiv(quantityMilli, *unitPriceTenThousandths, 50000, 100000, refusal);
    return money::mulAddDiv(quantityMilli, unitPriceMinor, 0, 1000, refusal);
}

qint64 InvoiceDocumentLine::grossAmountMinor() const
{
    return lineGrossAmountMinor(quantityMilli, unitPriceMinor, unitPriceTenThousandths);
}

} // namespace korvik::invoices
