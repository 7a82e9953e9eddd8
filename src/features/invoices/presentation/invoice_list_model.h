#pragma once

#include "features/invoices/domain/calendar_days.h"
#include "features/invoices/domain/invoice_list_filter.h"

#include <QAbstractListModel>
#include <QDate>
#include <QHash>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace korvik::invoices {

// One document of the list with what the list works out of it: the search text, the local
// issue day and supply year, the sort keys and the status choices it matches. Made once per
// value of the document and shared until the document changes.
struct InvoiceListRow
{
    explicit InvoiceListRow(InvoiceListItem value, LocalDayReader &issueDays, LocalDayReader &supplyDays);

    InvoiceListItem item;
    // Unique to this row value in the process: the key of its kept pixels and height.
    quint64 serial = 0;
    // Number label, client name, tax id and first item description, lower-cased, joined by blanks.
    QString haystack;
    QDate issueDay;
    int supplyYear = 0;
    qint64 sequence = 0;
    bool rsd = true;
    // Bit n: matches InvoiceStatusFilter value n.
    unsigned statusMatches = 0;

    bool matches(InvoiceStatusFilter status) const { return (statusMatches >> static_cast<int>(status)) & 1U; }
};

using InvoiceListRowPtr = std::shared_ptr<const InvoiceListRow>;

// The filters of the list as the model applies them (InvoiceListFilters' fields).
struct InvoiceListQuery
{
    QString search;
    InvoiceStatusFilter status = InvoiceStatusFilter::all;
    std::optional<bool> foreign;
    std::optional<QString> kind;
    std::optional<int> year;
};

// The invoice list as an item model: every document of the watched list as an
// InvoiceListRow, the rows the filters keep in the list's order (newest issue day, then the
// higher sequence, then the higher id). A new watched value keeps the row of every document
// that is equal to what it was, so its texts, heights and painted pixels stay.
class InvoiceListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role { RowRole = Qt::UserRole + 1 };

    explicit InvoiceListModel(QObject *parent = nullptr);

    // Takes a new value of the watched list; rows of unchanged documents are kept.
    void setDocuments(const QList<InvoiceListItem> &items);
    void setQuery(InvoiceListQuery query);
    const InvoiceListQuery &query() const { return m_query; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    const InvoiceListRowPtr &rowAt(int row) const { return m_shown[static_cast<size_t>(row)]; }
    int shownCount() const { return static_cast<int>(m_shown.size()); }
    int documentCount() const { return static_cast<int>(m_all.size()); }
    // The kept row of a document (null when it is not listed).
    InvoiceListRowPtr rowOf(qint64 invoiceId) const { return m_byId.value(invoiceId); }
    // The local supply years of every document and the year of today, once each, newest first.
    QList<int> years(QDate today) const;
    // The shown rows as list entries (copies: for tests and the benchmark).
    QList<InvoiceWorkspaceEntry> shownEntries() const;

private:
    std::vector<InvoiceListRowPtr> filtered() const;
    void swapShown(std::vector<InvoiceListRowPtr> shown);

    InvoiceListQuery m_query;
    QString m_needle;
    std::vector<InvoiceListRowPtr> m_all; // in the list's order
    QHash<qint64, InvoiceListRowPtr> m_byId;
    std::vector<InvoiceListRowPtr> m_shown;
};

} // namespace korvik::invoices
