#pragma once

#include "features/invoices/presentation/invoice_badge_rules.h"

#include <QWidget>

namespace korvik::database {
struct Invoice;
}

namespace korvik::invoices {

class BadgeChip;

// A document's standing towards SEF, a left-aligned column: the environment ("DEMO SEF" or
// "SEF") when it has one, the identity chip keyed "sefIdentity-" + id with its tooltip, and
// "Potrebna provera" under a confirmed document whose latest send or storno needs checking.
// Shown by the invoice card and the SEF centre.
class InvoiceSefBadge : public QWidget
{
    Q_OBJECT

public:
    explicit InvoiceSefBadge(const database::Invoice &invoice, QWidget *parent = nullptr);

    const SefBadgeView &view() const { return m_view; }
    BadgeChip *chip() const { return m_chip; }

private:
    SefBadgeView m_view;
    BadgeChip *m_chip = nullptr;
};

} // namespace korvik::invoices
