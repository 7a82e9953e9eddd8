/*
 * Lays out a document's state group from one view worked out at construction. The optional parts
 * are added only when the view holds them, while the status badge is always made. The order of the
 * addWidget calls is the order on screen, and nothing here refreshes the view afterwards.
 */
#include "features/invoices/presentation/invoice_status_badges.h"

#include "features/invoices/presentation/badge_colors.h"
#include "features/invoices/presentation/invoice_status_badge.h"

#include "app/design/design_label.h"
#include "app/design/design_typography.h"
#include "app/design/flow_layout.h"

#include "core/platform/clock.h"

#include <QVBoxLayout>

namespace korvik::invoices {

namespace {

design::DesignLabel *smallNote(const QString &text, const QString &name, QWidget *parent)
{
    auto *label = new design::DesignLabel(text, 0, parent);
    label->setObjectName(name);
    label->setFont(design::designFont(design::TextStyle::BodySmall, label->font()));
    label->setInk([label](const design::DesignColors &) { return badgeNoteColor(label); });
    return label;
}

} // namespace

// The clock is read once here and handed on, so the whole group is judged at the same moment.
InvoiceStatusBadges::InvoiceStatusBadges(const InvoiceListItem &item, QWidget *parent)
    : InvoiceStatusBadges(item, platform::SystemClock().now(), parent)
{
}

InvoiceStatusBadges::InvoiceStatusBadges(const InvoiceListItem &item, const DateTime &now, QWidget *parent)
    : QWidget(parent), m_view(invoiceStatusBadgesView(item, now))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    if (m_view.historicalMark) {
        // The mark is only a text, not a StatusBadgeView, so it is a bare chip with the plain tone
        // fixed in its callback.
        auto *mark = new BadgeChip(
            *m_view.historicalMark, [](const QWidget *chip) { return statusBadgeColors(StatusBadgeTone::plain, chip); },
            1, this);
        mark->setObjectName(QStringLiteral("invoiceHistoricalMark"));
        column->addWidget(mark, 0, Qt::AlignLeft);
    }
    if (m_view.paidBeforeStorno) {
        // This uses the constructor for a ready view, so neither the item nor the clock is
        // consulted again.
        auto *paid = new InvoiceStatusBadge(*m_view.paidBeforeStorno, this);
        paid->setObjectName(QStringLiteral("invoicePaidBeforeStorno"));
        column->addWidget(paid, 0, Qt::AlignLeft);
    }

    // The status and the paid date share a widget with its own flow layout, which makes them a
    // single entry of the outer column. Both must have this row as parent, not the badge group.
    auto *row = new QWidget(this);
    auto *flow = new design::FlowLayout(6, 4, row);
    flow->setContentsMargins(0, 0, 0, 0);
    m_status = new InvoiceStatusBadge(m_view.status, row);
    m_status->setObjectName(QStringLiteral("invoiceStatusBadge"));
    flow->addWidget(m_status);
    if (m_view.paidDateText)
        flow->addWidget(smallNote(*m_view.paidDateText, QStringLiteral("invoicePaidDate"), row));
    column->addWidget(row);

    if (m_view.unpaidAge)
        column->addWidget(smallNote(*m_view.unpaidAge, QStringLiteral("invoiceUnpaidAge"), this));
}

} // namespace korvik::invoices
