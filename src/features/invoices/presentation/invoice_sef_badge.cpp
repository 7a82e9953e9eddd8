/*
 * Turns one invoice into a small column whose contents are decided before any widget exists: the
 * initializer list stores the view in m_view, and the constructor body only reads that view. The
 * environment line and the check note appear when the view asks for them, while the chip is made
 * for every invoice. Nothing here recomputes the view later, so a changed invoice needs a new
 * badge.
 */
#include "features/invoices/presentation/invoice_sef_badge.h"

#include "features/invoices/presentation/badge_chip.h"
#include "features/invoices/presentation/badge_colors.h"

#include "app/design/design_label.h"
#include "app/design/design_typography.h"

#include <QVBoxLayout>

namespace korvik::invoices {

namespace {

design::DesignLabel *smallText(const QString &text, const QString &name, design::TextStyle style, QWidget *parent)
{
    auto *label = new design::DesignLabel(text, 1, parent);
    label->setObjectName(name);
    label->setFont(design::designFont(style, label->font()));
    // The ink is asked of the label itself, so the colours passed in go unused; the raw pointer
    // refers to the same label that receives the callback.
    label->setInk([label](const design::DesignColors &) { return badgeNoteColor(label); });
    return label;
}

} // namespace

InvoiceSefBadge::InvoiceSefBadge(const database::Invoice &invoice, QWidget *parent)
    : QWidget(parent), m_view(invoiceSefBadgeView(invoice))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);

    if (m_view.environmentLabel) {
        column->addWidget(
            smallText(*m_view.environmentLabel, QStringLiteral("sefEnvironment"), design::TextStyle::LabelSmall, this),
            0, Qt::AlignLeft);
    }
    // The state is copied into the colour callback, so the chip's colours do not reach back into
    // this badge.
    m_chip = new BadgeChip(
        m_view.chipText, [state = m_view.state](const QWidget *chip) { return sefBadgeColors(state, chip); }, 1, this);
    m_chip->setObjectName(m_view.chipKey);
    m_chip->setToolTip(m_view.tooltip);
    column->addWidget(m_chip, 0, Qt::AlignLeft);
    if (m_view.showsCheckNote) {
        column->addWidget(smallText(QStringLiteral("Potrebna provera"), QStringLiteral("sefCheckNote"),
                                    design::TextStyle::BodySmall, this),
                          0, Qt::AlignLeft);
    }
}

} // namespace korvik::invoices
