/*
 * Sums a book's income and narrows it to one kind of turnover.
 */
#include "features/kpo/domain/kpo_book.h"

namespace korvik::kpo {

qint64 KpoBook::totalMinor() const
{
    qint64 total = 0;
    for (const KpoRow &row : rows) {
        if (!row.entry.isVoided)
            total += row.totalIncomeMinor();
    }
    return total;
}

KpoBook KpoBook::filtered(std::optional<invoices::InvoiceTurnoverKind> kind) const
{
    if (!kind)
        return *this;
    KpoBook book{year, company, {}, kind};
    for (const KpoRow &row : rows) {
        const qint64 goods = row.productAmountMinor();
        // The service part is whatever the goods leave: with an amount of 100 and goods of 40, the
        // row appears under both kinds.
        const bool keep = *kind == invoices::InvoiceTurnoverKind::goods ? goods > 0 : row.entry.amountMinor - goods > 0;
        if (keep)
            book.rows.append(row);
    }
    return book;
}

} // namespace korvik::kpo
