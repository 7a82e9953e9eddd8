#pragma once

#include "app/theme/color.h"

#include <QList>

#include <utility>

namespace korvik::theme {

// The colour arithmetic that keeps text readable on colours the user picks (WCAG 2.0).

// (lighter + 0.05) / (darker + 0.05) of the two relative luminances: 1 to 21.
double contrastRatio(const Color &x, const Color &y);

// Pure white or pure black, whichever reads better on the colour (composited over white);
// a tie gives black.
Color contrastForeground(const Color &color);

// The first step from ink towards target (0..100 %, in hundredths) that reaches 4.5 against
// every background; the target when none does.
Color readableInk(const Color &ink, const QList<Color> &backgrounds, const Color &target);

// The first step from surface towards the pull target (0..100 %) whose contrast with the
// foreground reaches 7. The pull target is the opposite pole of the foreground, so a light
// foreground darkens the surface and a dark one lightens it.
Color readableSurface(const Color &surface, const Color &foreground);

// The navigation bar's gradient, first stop then last stop.
std::pair<Color, Color> navigationGradient(const Color &color, double strength);

} // namespace korvik::theme
