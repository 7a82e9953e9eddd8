#pragma once

#include "features/invoices/domain/invoice_list_item.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace korvik::invoices {

// The status choices of the invoice list, in display order.
class InvoiceStatusFilter
{
public:
    enum Value { all, draft, unpaid, partial, outstanding, paid, cancelled };

    constexpr InvoiceStatusFilter(Value value) noexcept : m_value(value) {} // NOLINT(google-explicit-constructor)
    constexpr operator Value() const noexcept { return m_value; }           // NOLINT(google-explicit-constructor)

    static const QList<InvoiceStatusFilter> &values();
    // "Sve", "Nacrt", "Neplaćene", "Delimično plaćene", "Za naplatu", "Plaćene", "Storno".
    QString label() const;
    // Whether the item's settlement matches: all every item; draft, paid and cancelled by
    // the effective status; unpaid active with something remaining and nothing paid (below
    // 1 minor unit); partial active with something remaining and at least 1 paid;
    // outstanding active with something remaining.
    bool matches(const InvoiceListItem &item) const;

private:
    Value m_value;
};

enum class InvoiceSortOrder { newestFirst, oldestFirst };

// The sequence the list orders by: the item's sequence, else the invoice number, else the
// sequence read from the display number for the invoice year (or the issue year), else 0.
qint64 invoiceListSequence(const InvoiceListItem &item);

// Keeps the items whose supply date falls in the year (when given), whose number label,
// client name, client tax id and first item description, lower-cased and joined by single
// blanks, contain the trimmed lower-cased query (when not empty), and that match the status.
// newestFirst orders by the local issue day, then the list sequence, then the id, each
// higher first; oldestFirst all ascending.
QList<InvoiceListItem> filterInvoiceList(const QList<InvoiceListItem> &items, InvoiceStatusFilter status,
                                         const QString &query = QString(), std::optional<int> year = std::nullopt,
                                         InvoiceSortOrder sort = InvoiceSortOrder::newestFirst);

// Puts the items in the list's order of filterInvoiceList in place, moving them, never
// copying: the repository orders every list it reads this way.
void sortInvoiceList(QList<InvoiceListItem> &items, InvoiceSortOrder sort = InvoiceSortOrder::newestFirst);

// One row of the invoice workspace's filtered list.
struct InvoiceWorkspaceEntry
{
    InvoiceListItem item;

    friend bool operator==(const InvoiceWorkspaceEntry &, const InvoiceWorkspaceEntry &) = default;
};

// The invoice workspace's list: the foreign flag keeps currencies other than "RSD" (false:
// exactly "RSD"), the kind code keeps documents of that stored kind; then filterInvoiceList,
// newest first, and a stable sort by the local issue day, newest first.
QList<InvoiceWorkspaceEntry> filterInvoiceWorkspace(const std::optional<QString> &kindCode, std::optional<bool> foreign,
                                                    const QList<InvoiceListItem> &items, const QString &query,
                                                    InvoiceStatusFilter status, std::optional<int> year);

// The local years of the items' supply dates and the year of today, once each, newest first.
QList<int> availableInvoiceYears(const QList<InvoiceListItem> &items, QDate today);

} // namespace korvik::invoices
