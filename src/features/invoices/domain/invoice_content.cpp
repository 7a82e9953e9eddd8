/*
 * Computes a document's money from its items. The item net amounts are summed, a simple document's
 * percentage discount comes off that sum, and then the fixed discount comes off to give the total.
 * That total is converted to RSD for a foreign document and shared out over the lines. The public
 * getters run the same helpers, so a figure read alone agrees with the one from amounts().
 */
#include "features/invoices/domain/invoice_content.h"

#include "core/errors/errors.h"
#include "features/invoices/domain/invoice_discount.h"
#include "features/invoices/domain/invoice_document_line.h"
#include "features/invoices/domain/money_math.h"

namespace korvik::invoices {

namespace {

const QString &totalRefusal()
{
    static const QString text = QStringLiteral("Ukupan iznos fakture je prevelik. Proverite stavke.");
    return text;
}

// Each item's amount before the document-level discounts: the gross amount, less the item's
// own discount on a detailed document.
QList<qint64> itemNetAmounts(const InvoiceContent &content)
{
    QList<qint64> amounts;
    amounts.reserve(content.items.size());
    for (const InvoiceItemDraft &item : content.items) {
        const qint64 gross = item.grossAmountMinor();
        // A simple document ignores any discount set on its items; its own percentage is taken
        // later, once, from the sum.
        amounts.append(content.invoiceType == InvoiceType::detailed
                           ? InvoiceDiscount::net(gross, item.discountBasisPoints)
                           : gross);
    }
    return amounts;
}

qint64 sum(const QList<qint64> &amounts)
{
    qint64 total = 0;
    for (const qint64 amount : amounts)
        total = money::add(total, amount, totalRefusal());
    return total;
}

qint64 beforeFixed(const InvoiceContent &content, qint64 itemSum)
{
    if (content.invoiceType == InvoiceType::simple)
        return InvoiceDiscount::net(itemSum, content.simpleDiscountBasisPoints);
    return itemSum;
}

// The total shared out over the items' net amounts (see lineTotalMinor).
QList<qint64> shares(const QList<qint64> &nets, qint64 itemSum, qint64 total)
{
    // One zero per item, so the early return below still gives a list that can be read at every
    // item index.
    QList<qint64> totals(nets.size(), 0);
    // Nothing to share out in proportion to; the content is refused on issue anyway
    // (a fixed discount above the amount).
    if (itemSum <= 0)
        return totals;
    qint64 running = 0;
    qint64 allocated = 0;
    for (qsizetype i = 0; i < nets.size(); ++i) {
        running = money::add(running, nets.at(i), totalRefusal());
        const qint64 share = money::mulDivRoundHalfUp(total, running, itemSum, totalRefusal());
        totals[i] = money::subtract(share, allocated, totalRefusal());
        allocated = share;
    }
    return totals;
}

} // namespace

qint64 InvoiceItemDraft::grossAmountMinor() const
{
    return lineGrossAmountMinor(quantityMilli, unitPriceMinor, unitPriceTenThousandths);
}

qint64 InvoiceContent::beforeFixedDiscountMinor() const
{
    return beforeFixed(*this, sum(itemNetAmounts(*this)));
}

qint64 InvoiceContent::totalAmountMinor() const
{
    return money::subtract(beforeFixedDiscountMinor(), fixedDiscountRsdMinor, totalRefusal());
}

qint64 InvoiceContent::accountingAmountRsdMinor() const
{
    const qint64 total = totalAmountMinor();
    // The exchange rate is not read for a domestic document, whatever value it holds.
    if (market == InvoiceMarket::domestic)
        return total;
    return money::toRsd(total, exchangeRateScaled);
}

QList<qint64> InvoiceContent::lineTotalsMinor() const
{
    const QList<qint64> nets = itemNetAmounts(*this);
    const qint64 itemSum = sum(nets);
    const qint64 total = money::subtract(beforeFixed(*this, itemSum), fixedDiscountRsdMinor, totalRefusal());
    return shares(nets, itemSum, total);
}

InvoiceContent::Amounts InvoiceContent::amounts() const
{
    // The nets and their sum are computed once and reused for the total and the lines.
    const QList<qint64> nets = itemNetAmounts(*this);
    const qint64 itemSum = sum(nets);
    Amounts result;
    result.beforeFixedDiscountMinor = beforeFixed(*this, itemSum);
    result.totalMinor = money::subtract(result.beforeFixedDiscountMinor, fixedDiscountRsdMinor, totalRefusal());
    result.accountingRsdMinor =
        market == InvoiceMarket::domestic ? result.totalMinor : money::toRsd(result.totalMinor, exchangeRateScaled);
    result.lineTotalsMinor = shares(nets, itemSum, result.totalMinor);
    return result;
}

qint64 InvoiceContent::lineTotalMinor(qsizetype index) const
{
    // Checked first because QList::at requires an index inside the list. Each call computes all
    // lines, so a loop over the items should take lineTotalsMinor once.
    if (index < 0 || index >= items.size())
        throw ArgumentError(QStringLiteral("index"), QStringLiteral("Stavka ne postoji."));
    return lineTotalsMinor().at(index);
}

} // namespace korvik::invoices
