#include "features/invoices/presentation/invoice_list_model.h"

#include "features/invoices/domain/calendar_days.h"

#include <QSet>

#include <algorithm>
#include <atomic>
#include <tuple>

namespace korvik::invoices {

namespace {
std::atomic<quint64> g_nextRowSerial{1};
}

InvoiceListRow::InvoiceListRow(InvoiceListItem value, LocalDayReader &issueDays, LocalDayReader &supplyDays)
    : item(std::move(value)), serial(g_nextRowSerial.fetch_add(1))
{
    haystack = QStringList{item.numberLabel(), item.clientName, item.clientTaxId.value_or(QString()),
                           item.firstItemDescription}
                   .join(QLatin1Char(' '))
                   .toLower();
    issueDay = issueDays.dayOf(item.invoice.issueDate);
    supplyYear = supplyDays.dayOf(item.invoice.supplyDate).year();
    sequence = invoiceListSequence(item);
    rsd = item.invoice.currency == QLatin1String("RSD");
    for (InvoiceStatusFilter status : InvoiceStatusFilter::values()) {
        if (status.matches(item))
            statusMatches |= 1U << static_cast<int>(status);
    }
}

namespace {

bool before(const InvoiceListRowPtr &a, const InvoiceListRowPtr &b)
{
    return std::tie(a->issueDay, a->sequence, a->item.invoice.id) >
           std::tie(b->issueDay, b->sequence, b->item.invoice.id);
}

} // namespace

InvoiceListModel::InvoiceListModel(QObject *parent) : QAbstractListModel(parent) {}

void InvoiceListModel::setDocuments(const QList<InvoiceListItem> &items)
{
    // The zone is read for a new day only: the list comes in day order.
    LocalDayReader issueDays;
    LocalDayReader supplyDays;
    std::vector<InvoiceListRowPtr> all;
    all.reserve(static_cast<size_t>(items.size()));
    QHash<qint64, InvoiceListRowPtr> byId;
    byId.reserve(items.size());
    for (const InvoiceListItem &item : items) {
        InvoiceListRowPtr kept = m_byId.value(item.invoice.id);
        if (!kept || !(kept->item == item))
            kept = std::make_shared<const InvoiceListRow>(item, issueDays, supplyDays);
        byId.insert(item.invoice.id, kept);
        all.push_back(std::move(kept));
    }
    if (!std::is_sorted(all.begin(), all.end(), before))
        std::stable_sort(all.begin(), all.end(), before);
    m_all = std::move(all);
    m_byId = std::move(byId);
    swapShown(filtered());
}

void InvoiceListModel::setQuery(InvoiceListQuery query)
{
    m_query = std::move(query);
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
        if (q.foreign && row->rsd == *q.foreign)
            continue;
        if (q.kind && row->item.invoice.documentKind != *q.kind)
            continue;
        if (q.year && row->supplyYear != *q.year)
            continue;
        if (!row->matches(q.status))
            continue;
        if (!m_needle.isEmpty() && !row->haystack.contains(m_needle))
            continue;
        kept.push_back(row);
    }
    return kept;
}

void InvoiceListModel::swapShown(std::vector<InvoiceListRowPtr> shown)
{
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
        return QVariant::fromValue(static_cast<const void *>(&row));
    default:
        return {};
    }
}

QList<int> InvoiceListModel::years(QDate today) const
{
    QSet<int> seen{today.year()};
    for (const InvoiceListRowPtr &row : m_all)
        seen.insert(row->supplyYear);
    QList<int> years(seen.begin(), seen.end());
    std::sort(years.begin(), years.end(), std::greater<>());
    return years;
}

QList<InvoiceWorkspaceEntry> InvoiceListModel::shownEntries() const
{
    QList<InvoiceWorkspaceEntry> entries;
    entries.reserve(shownCount());
    for (const InvoiceListRowPtr &row : m_shown)
        entries.append(InvoiceWorkspaceEntry{row->item});
    return entries;
}

} // namespace korvik::invoices
