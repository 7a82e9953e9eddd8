/*
 * Narrows three ways of making the badge into one: an item without a time takes the system clock,
 * an item with a time becomes a local date and then a view, and the view constructor builds the
 * chip.
 */
#include "features/invoices/presentation/invoice_status_badge.h"

#include "features/invoices/domain/calendar_days.h"
#include "features/invoices/presentation/badge_colors.h"

#include "core/platform/clock.h"

namespace korvik::invoices {

InvoiceStatusBadge::InvoiceStatusBadge(const InvoiceListItem &item, bool paymentStateOnly, QWidget *parent)
    : InvoiceStatusBadge(item, paymentStateOnly, platform::SystemClock().now(), parent)
{
}

InvoiceStatusBadge::InvoiceStatusBadge(const InvoiceListItem &item, bool paymentStateOnly, const DateTime &now,
                                       QWidget *parent)
    : InvoiceStatusBadge(invoiceStatusBadgeView(item, paymentStateOnly, localDate(now)), parent)
{
}

// The base class is built before m_view, so its arguments come from the parameter; the tone is
// copied because the callback may outlive that reference.
InvoiceStatusBadge::InvoiceStatusBadge(const StatusBadgeView &view, QWidget *parent)
    : BadgeChip(
          view.text, [tone = view.tone](const QWidget *chip) { return statusBadgeColors(tone, chip); }, 2, parent),
      m_view(view)
{
}

} // namespace korvik::invoices
