#pragma once

#include "features/invoices/presentation/badge_chip.h"
#include "features/invoices/presentation/invoice_badge_rules.h"

#include "core/time/date_time.h"

namespace korvik::invoices {

struct InvoiceListItem;

// One label with a document's business state: small, bold, at most two lines, in its status
// ink on the same ink at 10 % opacity (a pro-forma as a plain chip).
class InvoiceStatusBadge : public BadgeChip
{
    Q_OBJECT

public:
    // As seen now. `paymentStateOnly` is the SEF centre's: paid or unpaid only.
    explicit InvoiceStatusBadge(const InvoiceListItem &item, bool paymentStateOnly = false, QWidget *parent = nullptr);
    InvoiceStatusBadge(const InvoiceListItem &item, bool paymentStateOnly, const DateTime &now,
                       QWidget *parent = nullptr);
    // A label already decided (the group's extra "PLAĆENA").
    explicit InvoiceStatusBadge(const StatusBadgeView &view, QWidget *parent = nullptr);

    const StatusBadgeView &view() const { return m_view; }

private:
    StatusBadgeView m_view;
};

} // namespace korvik::invoices
