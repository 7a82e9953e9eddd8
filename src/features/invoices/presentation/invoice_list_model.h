#pragma once

#include "features/invoices/domain/calendar_days.h"
#include "features/invoices/domain/invoice_list_filter.h"

#include <QAbstractListModel>
#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace korvik::invoices {

// One document of the list with what the list works out of it: the local issue day and supply
// year and the sort keys at once, the search text and the status choices it matches the first
// time a filter asks, and its height as the rows view measured it. Made once per value of the
// document and shared until the document changes (the UI thread only).
struct InvoiceListRow
{
    explicit InvoiceListRow(InvoiceListItem value, LocalDayReader &issueDays, LocalDayReader &supplyDays);

    InvoiceListItem item;
    // Unique to this row value in the process: the key of its kept pixels.
    quint64 serial = 0;
    QDate issueDay;
    int supplyYear = 0;
    qint64 sequence = 0;
    bool rsd = true;

    // Number label, client name, tax id and first item description, lower-cased, joined by blanks.
    const QString &haystack() const;
    bool matches(InvoiceStatusFilter status) const;

    // The measured height for the rows view's generation of widths and forms (-1: not measured).
    int heightIn(quint64 generation) const { return m_heightGeneration == generation ? m_height : -1; }
    void keepHeight(quint64 generation, int height) const
    {
        m_heightGeneration = generation;
        m_height = height;
    }

private:
    mutable std::optional<QString> m_haystack;
    // Bit n: matches InvoiceStatusFilter value n; bit 31: worked out.
    mutable unsigned m_statusMatches = 0;
    mutable quint64 m_heightGeneration = 0;
    mutable int m_height = -1;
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

    bool operator==(const InvoiceListQuery &) const = default;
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

    // The rows of a new value of the watched list, worked out against the rows kept so far.
    // Touches only what it is given, so it may run on any thread.
    struct Prepared
    {
        std::vector<InvoiceListRowPtr> all;
        bool sameDocuments = false;
        QList<std::pair<qint64, InvoiceListRowPtr>> replaced;
        // The local supply years of the documents, once each.
        QSet<int> years;
    };
    static Prepared prepare(const QList<InvoiceListItem> &items, const std::vector<InvoiceListRowPtr> &kept,
                            const QHash<qint64, InvoiceListRowPtr> &keptById);

    // Takes a new value of the watched list at once; rows of unchanged documents are kept.
    void setDocuments(const QList<InvoiceListItem> &items);
    // The same with the rows worked out on a pool thread: this thread only swaps them in, and
    // then calls `applied`. A later value wins over one still being worked out.
    void setDocumentsInBackground(QList<InvoiceListItem> items, std::function<void()> applied);
    // Swaps in rows worked out by prepare().
    void adopt(Prepared prepared);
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
    quint64 m_latestValue = 0;
    std::vector<InvoiceListRowPtr> m_all; // in the list's order
    QSet<int> m_years;
    QHash<qint64, InvoiceListRowPtr> m_byId;
    std::vector<InvoiceListRowPtr> m_shown;
};

} // namespace korvik::invoices
