#pragma once

#include "features/invoices/presentation/badge_chip.h"
#include "features/invoices/presentation/invoice_badge_rules.h"

class QWidget;

namespace korvik::invoices {

// The seed of the confirmed-on-SEF chip's own colour scheme.
inline constexpr uint32_t sefConfirmedSeedArgb = 0xFF009B58;

// A status label in its tone's ink on the same ink at 10 % opacity; a pro-forma's plain chip
// in the theme's neutral colours.
BadgeChipColors statusBadgeColors(StatusBadgeTone tone, const QWidget *widget);
// Confirmed: the primary container of a scheme seeded from #009B58 in the theme's
// brightness; needs check: the tertiary container; failed and not on SEF: the error container.
BadgeChipColors sefBadgeColors(SefBadgeState state, const QWidget *widget);
// The small texts beside and under the chips.
QColor badgeNoteColor(const QWidget *widget);

} // namespace korvik::invoices
