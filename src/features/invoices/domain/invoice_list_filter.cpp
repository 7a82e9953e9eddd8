/*
 * Narrows and orders the invoice list for display. Items pass by supply year, text query and
 * settlement status; the survivors are reduced to small keys of local issue day, sequence and id,
 * the keys are sorted, and the list is rebuilt through the index each key carries.
 * filterInvoiceList copies items and leaves its input alone, while sortInvoiceList reorders its
 * argument with the same keys. filterInvoiceWorkspace narrows by currency and kind first, then
 * hands over to filterInvoiceList.
 */
#include "features/invoices/domain/invoice_list_filter.h"

#include "features/invoices/domain/calendar_days.h"
#include "features/invoices/domain/invoice_numbering.h"

#include <algorithm>
#include <set>
#include <tuple>

namespace korvik::invoices {

// --- InvoiceStatusFilter

const QList<InvoiceStatusFilter> &InvoiceStatusFilter::values()
{
    static const QList<InvoiceStatusFilter> list{all, draft, unpaid, partial, outstanding, paid, cancelled};
    return list;
}

QString InvoiceStatusFilter::label() const
{
    switch (m_value) {
    case all:
        return QStringLiteral("Sve");
    case draft:
        return QStringLiteral("Nacrt");
    case unpaid:
        return QStringLiteral("Neplaćene");
    case partial:
        return QStringLiteral("Delimično plaćene");
    case outstanding:
        return QStringLiteral("Za naplatu");
    case paid:
        return QStringLiteral("Plaćene");
    case cancelled:
        return QStringLiteral("Storno");
    }
    Q_UNREACHABLE();
    return {};
}

bool InvoiceStatusFilter::matches(const InvoiceListItem &item) const
{
    // Returning here spares building a settlement when no status is asked for; the case in the
    // switch below keeps the enum fully covered.
    if (m_value == all)
        return true;
    const InvoiceSettlement settlement = item.settlement();
    // Unpaid and partial split this condition at 1 minor unit paid, so together they select
    // exactly what outstanding does. An inactive document matches none of the three, even with an
    // amount remaining.
    const bool remains = settlement.active() && settlement.remainingMinor() > 0;
    switch (m_value) {
    case all:
        return true;
    case draft:
        return settlement.status() == QLatin1String("draft");
    case unpaid:
        return remains && settlement.paidMinor() < 1;
    case partial:
        return remains && settlement.paidMinor() >= 1;
    case outstanding:
        return remains;
    case paid:
        return settlement.status() == QLatin1String("paid");
    case cancelled:
        return settlement.status() == QLatin1String("cancelled");
    }
    Q_UNREACHABLE();
    return false;
}

// --- Filtering and order

qint64 invoiceListSequence(const InvoiceListItem &item)
{
    if (item.sequenceNumber)
        return *item.sequenceNumber;
    if (item.invoice.invoiceNumber)
        return *item.invoice.invoiceNumber;
    if (item.invoice.displayNumber) {
        // The parser needs the year to tell it apart from the sequence: "INV-007/2025" with 2025
        // yields 7. An ambiguous number yields nothing and falls through to 0.
        const int year =
            item.invoice.invoiceYear ? static_cast<int>(*item.invoice.invoiceYear) : localYear(item.invoice.issueDate);
        if (const std::optional<qint64> sequence = parseInvoiceSequence(*item.invoice.displayNumber, year))
            return *sequence;
    }
    return 0;
}

namespace {

bool matchesQuery(const InvoiceListItem &item, const QString &needle)
{
    if (needle.isEmpty())
        return true;
    // Joining the fields into one text lets a query span two neighbours, such as the end of the
    // number label and the start of the client name. The needle must arrive lower-cased, because
    // this side is.
    const QString haystack = QStringList{item.numberLabel(), item.clientName, item.clientTaxId.value_or(QString()),
                                         item.firstItemDescription}
                                 .join(QLatin1Char(' '))
                                 .toLower();
    return haystack.contains(needle);
}

// The sort key of one item, computed once so that comparisons neither convert dates nor parse
// numbers again. The index is the item's position in the source list and takes no part in the
// comparison.
struct Keyed
{
    QDate issueDay;
    qint64 sequence = 0;
    qint64 id = 0;
    qsizetype index = 0;
};

Keyed keyOf(const InvoiceListItem &item, qsizetype index, LocalDayReader &days)
{
    return {days.dayOf(item.invoice.issueDate), invoiceListSequence(item), item.invoice.id, index};
}

void sortKeys(std::vector<Keyed> &keys, InvoiceSortOrder sort)
{
    // Ties on day and sequence fall to the id; entries equal in all three keep their source order
    // in both directions, because the sort is stable.
    const auto key = [](const Keyed &k) { return std::tie(k.issueDay, k.sequence, k.id); };
    if (sort == InvoiceSortOrder::newestFirst)
        std::stable_sort(keys.begin(), keys.end(), [&](const Keyed &a, const Keyed &b) { return key(a) > key(b); });
    else
        std::stable_sort(keys.begin(), keys.end(), [&](const Keyed &a, const Keyed &b) { return key(a) < key(b); });
}

} // namespace

QList<InvoiceListItem> filterInvoiceList(const QList<InvoiceListItem> &items, InvoiceStatusFilter status,
                                         const QString &query, std::optional<int> year, InvoiceSortOrder sort)
{
    const QString needle = query.trimmed().toLower();
    LocalDayReader days;
    std::vector<Keyed> kept;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const InvoiceListItem &item = items.at(i);
        // The year is that of the supply, although the order goes by issue: a document supplied on
        // 31 December 2024 and issued on 2 January 2025 belongs to 2024.
        if (year && localYear(item.invoice.supplyDate) != *year)
            continue;
        if (!matchesQuery(item, needle) || !status.matches(item))
            continue;
        // The index refers to the unfiltered list, which is why the result is read from items
        // after sorting.
        kept.push_back(keyOf(item, i, days));
    }
    sortKeys(kept, sort);

    QList<InvoiceListItem> result;
    result.reserve(static_cast<qsizetype>(kept.size()));
    for (const Keyed &k : kept)
        result.append(items.at(k.index));
    return result;
}

void sortInvoiceList(QList<InvoiceListItem> &items, InvoiceSortOrder sort)
{
    LocalDayReader days;
    std::vector<Keyed> keys;
    keys.reserve(static_cast<std::size_t>(items.size()));
    for (qsizetype i = 0; i < items.size(); ++i)
        keys.push_back(keyOf(items.at(i), i, days));
    sortKeys(keys, sort);
    // Lists mostly come in this order already (the repository reads them by issue time).
    bool inOrder = true;
    // Comparing indexes detects an unchanged order: 0, 1, 2 returns without moving anything, while
    // 1, 0, 2 stops at the first key.
    for (std::size_t i = 0; inOrder && i < keys.size(); ++i)
        inOrder = keys[i].index == static_cast<qsizetype>(i);
    if (inOrder)
        return;

    QList<InvoiceListItem> sorted;
    sorted.reserve(items.size());
    // Each index occurs once among the keys, so no item is moved from twice; the emptied list is
    // then replaced as a whole.
    for (const Keyed &k : keys)
        sorted.append(std::move(items[k.index]));
    items = std::move(sorted);
}

QList<InvoiceWorkspaceEntry> filterInvoiceWorkspace(const std::optional<QString> &kindCode, std::optional<bool> foreign,
                                                    const QList<InvoiceListItem> &items, const QString &query,
                                                    InvoiceStatusFilter status, std::optional<int> year)
{
    QList<InvoiceListItem> narrowed;
    for (const InvoiceListItem &item : items) {
        // Both sides are flags: EUR with foreign false compares true to false and is skipped. The
        // currency decides here, not the stored market.
        if (foreign && (item.invoice.currency != QLatin1String("RSD")) != *foreign)
            continue;
        // The stored text is compared as it stands, so an unrecognised kind does not count as an
        // invoice here.
        if (kindCode && item.invoice.documentKind != *kindCode)
            continue;
        narrowed.append(item);
    }
    const QList<InvoiceListItem> filtered = filterInvoiceList(narrowed, status, query, year);

    // filterInvoiceList's newest-first order already leads with the local issue day, so the
    // stable sort by that day keeps it as it is: no day is read again per comparison.
    QList<InvoiceWorkspaceEntry> entries;
    entries.reserve(filtered.size());
    for (const InvoiceListItem &item : filtered)
        entries.append(InvoiceWorkspaceEntry{item});
    return entries;
}

QList<int> availableInvoiceYears(const QList<InvoiceListItem> &items, QDate today)
{
    // The set drops duplicates and sorts descending. Seeding it with this year gives an empty list
    // one choice.
    std::set<int, std::greater<>> years{today.year()};
    for (const InvoiceListItem &item : items)
        years.insert(localYear(item.invoice.supplyDate));
    return QList<int>(years.begin(), years.end());
}

} // namespace korvik::invoices
