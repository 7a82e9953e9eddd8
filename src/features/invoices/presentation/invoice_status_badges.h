#pragma once

#include "features/invoices/presentation/invoice_badge_rules.h"

#include "core/time/date_time.h"

#include <QWidget>

namespace korvik::invoices {

class InvoiceStatusBadge;
struct InvoiceListItem;

// The state group of a document, a left-aligned column: the historical mark, "PLAĆENA" above a
// cancelled document that had been paid, the status label with the paid date, and the age of
// an unpaid document. Shown by the invoice card, the detail page and the editor's settlement
// summary.
class InvoiceStatusBadges : public QWidget
{
    Q_OBJECT

public:
    // As seen now.
    explicit InvoiceStatusBadges(const InvoiceListItem &item, QWidget *parent = nullptr);
    InvoiceStatusBadges(const InvoiceListItem &item, const DateTime &now, QWidget *parent = nullptr);

    const StatusBadgesView &view() const { return m_view; }
    InvoiceStatusBadge *statusBadge() const { return m_status; }

private:
    StatusBadgesView m_view;
    InvoiceStatusBadge *m_status = nullptr;
};

} // namespace korvik::invoices
