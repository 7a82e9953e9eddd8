/*
 * Keeps the invoice rows sorted newest first and filtered for a view, reusing row objects when a
 * new list arrives. prepare() turns items into sorted rows, adopt() installs them, filtered()
 * applies the query and swapShown() resets the view if the result differs. Rows are shared and
 * fixed apart from caches filled on demand, so preparation can run on a pool thread while the
 * model's own members change on the UI thread.
 */
#include "features/invoices/presentation/invoice_list_model.h"

#include "features/invoices/domain/calendar_days.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSet>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <tuple>

namespace korvik::invoices {

namespace {
// Atomic because rows are made both on the calling thread and on pool threads.
std::atomic<quint64> g_nextRowSerial{1};
}

InvoiceListRow::InvoiceListRow(InvoiceListItem value, LocalDayReader &issueDays, LocalDayReader &supplyDays)
    : item(std::move(value)), serial(g_nextRowSerial.fetch_add(1))
{
    issueDay = issueDays.dayOf(item.invoice.issueDate);
    supplyYear = supplyDays.dayOf(item.invoice.supplyDate).year();
    sequence = invoiceListSequence(item);
    rsd = item.invoice.currency == QLatin1String("RSD");
}

const QString &InvoiceListRow::haystack() const
{
    // Built at the first search and then kept. The fill takes no lock, so only filtered() may ask
    // for it, not prepare().
    if (!m_haystack) {
        m_haystack = QStringList{item.numberLabel(), item.clientName, item.clientTaxId.value_or(QString()),
                                 item.firstItemDescription}
                         .join(QLatin1Char(' '))
                         .toLower();
    }
    return *m_haystack;
}

bool InvoiceListRow::matches(InvoiceStatusFilter status) const
{
    if (status == InvoiceStatusFilter::all)
        return true;
    // Bit 31 marks the cache as filled, so a row that matches no filter is not worked out again.
    // Each filter owns the bit of its number (3 is 1U << 3, or 8), so the numbers must stay within
    // 0 to 30.
    constexpr unsigned known = 1U << 31;
    if (!(m_statusMatches & known)) {
        unsigned bits = known;
        for (InvoiceStatusFilter each : InvoiceStatusFilter::values()) {
            if (each.matches(item))
                bits |= 1U << static_cast<int>(each);
        }
        m_statusMatches = bits;
    }
    return (m_statusMatches >> static_cast<int>(status)) & 1U;
}

namespace {

bool before(const InvoiceListRowPtr &a, const InvoiceListRowPtr &b)
{
    // The > puts the newest first. The id settles ties: of ids 7 and 9 with equal day and
    // sequence, 9 comes first.
    return std::tie(a->issueDay, a->sequence, a->item.invoice.id) >
           std::tie(b->issueDay, b->sequence, b->item.invoice.id);
}

} // namespace

InvoiceListModel::InvoiceListModel(QObject *parent) : QAbstractListModel(parent) {}

InvoiceListModel::Prepared InvoiceListModel::prepare(const QList<InvoiceListItem> &items,
                                                     const std::vector<InvoiceListRowPtr> &kept,
                                                     const QHash<qint64, InvoiceListRowPtr> &keptById)
{
    // The zone is read for a new day only: the list comes in day order.
    LocalDayReader issueDays;
    LocalDayReader supplyDays;
    Prepared result;
    std::vector<InvoiceListRowPtr> &all = result.all;
    all.reserve(static_cast<size_t>(items.size()));
    // A new value mostly holds the same documents in the same places: a row is looked up by
    // id only where the place does not match, and the id table is made again only when
    // documents came or went.
    result.sameDocuments = static_cast<size_t>(items.size()) == kept.size();
    for (qsizetype i = 0; i < items.size(); ++i) {
        const InvoiceListItem &item = items.at(i);
        const size_t place = static_cast<size_t>(i);
        InvoiceListRowPtr row;
        if (place < kept.size() && kept[place]->item.invoice.id == item.invoice.id)
            row = kept[place];
        else
            row = keptById.value(item.invoice.id);
        // Equal counts do not prove equal documents: with 1, 2 kept and 1, 3 arriving, 3 has no
        // row and clears the flag.
        if (!row)
            result.sameDocuments = false;
        // An equal item keeps its row, with its serial and filled caches. A changed one gets a new
        // row, since the shown list still holds the old one.
        if (!row || !(row->item == item)) {
            row = std::make_shared<const InvoiceListRow>(item, issueDays, supplyDays);
            result.replaced.append({item.invoice.id, row});
        }
        result.years.insert(row->supplyYear);
        all.push_back(std::move(row));
    }
    if (!std::is_sorted(all.begin(), all.end(), before))
        std::stable_sort(all.begin(), all.end(), before);
    return result;
}

void InvoiceListModel::adopt(Prepared prepared)
{
    if (prepared.sameDocuments) {
        // Only the replaced rows need new pointers; this relies on m_byId still being the table
        // prepare() looked into.
        for (const auto &[id, row] : std::as_const(prepared.replaced))
            m_byId.insert(id, row);
    } else {
        QHash<qint64, InvoiceListRowPtr> byId;
        byId.reserve(static_cast<qsizetype>(prepared.all.size()));
        for (const InvoiceListRowPtr &row : prepared.all)
            byId.insert(row->item.invoice.id, row);
        m_byId = std::move(byId);
    }
    m_all = std::move(prepared.all);
    m_years = std::move(prepared.years);
    swapShown(filtered());
}

void InvoiceListModel::setDocuments(const QList<InvoiceListItem> &items)
{
    ++m_latestValue; // anything still being worked out is older
    adopt(prepare(items, m_all, m_byId));
}

void InvoiceListModel::setDocumentsInBackground(QList<InvoiceListItem> items, std::function<void()> applied)
{
    // Only the latest number is adopted: if 5 starts while 4 is running, 4 is dropped and its
    // applied is not called. So m_all cannot have changed between the copy taken here and the
    // adoption.
    const quint64 value = ++m_latestValue;
    QPointer<InvoiceListModel> self(this);
    // The kept rows go along as copies of their pointers: the rows themselves are shared and
    // what prepare() reads of them never changes.
    auto work = [self, value, items = std::move(items), kept = m_all, keptById = m_byId,
                 applied = std::move(applied)]() {
        auto prepared = std::make_shared<Prepared>(prepare(items, kept, keptById));
        // The model may be gone by now: the application object carries the result to the UI
        // thread, where the guard is read.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, value, prepared, applied]() {
                if (!self || value != self->m_latestValue)
                    return;
                self->adopt(std::move(*prepared));
                if (applied)
                    applied();
            },
            Qt::QueuedConnection);
    };
    QThreadPool::globalInstance()->start(std::move(work));
}

void InvoiceListModel::setQuery(InvoiceListQuery query)
{
    if (query == m_query)
        return;
    m_query = std::move(query);
    // Lowercased like the haystack; a search of blanks becomes empty and filters nothing.
    m_needle = m_query.search.trimmed().toLower();
    swapShown(filtered());
}

std::vector<InvoiceListRowPtr> InvoiceListModel::filtered() const
{
    const InvoiceListQuery &q = m_query;
    if (m_needle.isEmpty() && q.status == InvoiceStatusFilter::all && !q.foreign && !q.kind && !q.year)
        return m_all;
    std::vector<InvoiceListRowPtr> kept;
    for (const InvoiceListRowPtr &row : m_all) {
        // With foreign true this drops the RSD rows, with false it drops the others.
        if (q.foreign && row->rsd == *q.foreign)
            continue;
        if (q.kind && row->item.invoice.documentKind != *q.kind)
            continue;
        // The year is that of supply, while the order follows the issue day: a document issued in
        // January 2025 for a supply in December 2024 is found under 2024.
        if (q.year && row->supplyYear != *q.year)
            continue;
        if (!row->matches(q.status))
            continue;
        // Tested last, so the search text is built only for rows that pass the cheaper tests.
        if (!m_needle.isEmpty() && !row->haystack().contains(m_needle))
            continue;
        kept.push_back(row);
    }
    return kept;
}

void InvoiceListModel::swapShown(std::vector<InvoiceListRowPtr> shown)
{
    // Compares pointers: the same rows in the same order cause no reset, while one replaced row is
    // enough for a full one.
    if (shown == m_shown)
        return;
    beginResetModel();
    m_shown = std::move(shown);
    endResetModel();
}

int InvoiceListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : shownCount();
}

QVariant InvoiceListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= shownCount())
        return {};
    const InvoiceListRow &row = *rowAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return row.item.numberLabel();
    case Qt::AccessibleTextRole:
        return QString(row.item.numberLabel() + QLatin1Char(' ') + row.item.clientName);
    case RowRole:
        // A borrowed pointer, valid only while something still holds the row; do not keep it
        // across a reset.
        return QVariant::fromValue(static_cast<const void *>(&row));
    default:
        return {};
    }
}

QList<int> InvoiceListModel::years(QDate today) const
{
    // Taken from all documents, not just the shown ones, with the current year added: 2022 and
    // 2024 give 2025, 2024, 2022 in 2025.
    QSet<int> seen = m_years;
    seen.insert(today.year());
    QList<int> years(seen.begin(), seen.end());
    std::sort(years.begin(), years.end(), std::greater<>());
    return years;
}

// Follows the current filter and order, since it reads m_shown and not m_all.
QList<InvoiceWorkspaceEntry> InvoiceListModel::shownEntries() const
{
    QList<InvoiceWorkspaceEntry> entries;
    entries.reserve(shownCount());
    for (const InvoiceListRowPtr &row : m_shown)
        entries.append(InvoiceWorkspaceEntry{row->item});
    return entries;
}

} // namespace korvik::invoices
