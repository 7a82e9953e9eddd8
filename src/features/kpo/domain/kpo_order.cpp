/*
 * Orders the book through small keys instead of the rows themselves: one pass reduces each row to
 * a SortKey, the keys are sorted, and the rows are then moved out in key order and numbered. One
 * comparator serves both orders, since the order by day tries the day first and then falls back to
 * it.
 */
#include "features/kpo/domain/kpo_order.h"

#include "features/invoices/domain/calendar_days.h"
#include "features/invoices/domain/invoice_numbering.h"
#include "features/settings/domain/kpo_sort_order.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace korvik::kpo {

namespace {

struct SortKey
{
    qint64 day = 0; // the local issue day as a Julian day
    std::optional<qint64> sequence;
    qint64 invoiceId = 0;
    qint64 entryId = 0;
    // The row's place in the input list, the link from a sorted key back to its row.
    qsizetype index = 0;
};

// A stored number wins; the display text is parsed only without one. An invoice with neither
// yields no sequence, as may a text the parser cannot read.
std::optional<qint64> sequenceOf(const database::Invoice &invoice, int issueYear)
{
    if (invoice.invoiceNumber)
        return invoice.invoiceNumber;
    if (!invoice.displayNumber)
        return std::nullopt;
    const int year = invoice.invoiceYear ? int(*invoice.invoiceYear) : issueYear;
    return invoices::parseInvoiceSequence(*invoice.displayNumber, year);
}

// Two missing sequences are equal; a missing one sorts after a present one.
int compareSequences(const std::optional<qint64> &a, const std::optional<qint64> &b)
{
    // With none against 5 this gives 1 - 0 = 1, so the missing one goes last; two missing ones
    // give 0 and leave the decision to the ids.
    if (!a || !b)
        return int(!a) - int(!b);
    return *a < *b ? -1 : (*a > *b ? 1 : 0);
}

bool sequenceThenStable(const SortKey &a, const SortKey &b)
{
    if (const int bySequence = compareSequences(a.sequence, b.sequence))
        return bySequence < 0;
    if (a.invoiceId != b.invoiceId)
        return a.invoiceId < b.invoiceId;
    return a.entryId < b.entryId;
}

} // namespace

QList<KpoRow> orderedBookRows(QList<KpoRow> rows, QStringView sortOrderCode)
{
    const bool byNumber = settings::KpoSortOrder::fromDatabase(sortOrderCode) == settings::KpoSortOrder::invoiceNumber;
    std::vector<SortKey> keys;
    keys.reserve(static_cast<size_t>(rows.size()));
    invoices::LocalDayReader days;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const KpoRow &row = rows.at(i);
        const QDate issued = days.dayOf(row.invoice.issueDate);
        keys.push_back({issued.toJulianDay(), sequenceOf(row.invoice, issued.year()), row.invoice.id, row.entry.id, i});
    }
    if (byNumber) {
        std::sort(keys.begin(), keys.end(), sequenceThenStable);
    } else {
        std::sort(keys.begin(), keys.end(), [](const SortKey &a, const SortKey &b) {
            if (a.day != b.day)
                return a.day < b.day;
            return sequenceThenStable(a, b);
        });
    }
    QList<KpoRow> ordered;
    ordered.reserve(rows.size());
    int ordinal = 0;
    for (const SortKey &key : keys) {
        // Every index occurs in exactly one key, so no row is read again after it was moved from.
        ordered.append(std::move(rows[key.index]));
        ordered.last().ordinal = ++ordinal;
    }
    return ordered;
}

} // namespace korvik::kpo
