#include "app/theme/color_contrast.h"

#include <algorithm>

namespace korvik::theme {

namespace {

constexpr int kSteps = 100;
constexpr double kInkContrast = 4.5;
constexpr double kSurfaceContrast = 7.0;
// Each pull-back halves the distance to the colour; after this many the end stop is the
// colour to double precision, so the loop cannot run on (a translucent colour may never
// reach the contrast its own foreground was chosen for).
constexpr int kMaxPullBacks = 64;

const Color kWhite = Color::fromArgb(colors::white);
const Color kBlack = Color::fromArgb(colors::black);

} // namespace

double contrastRatio(const Color &x, const Color &y)
{
    const double lx = relativeLuminance(x);
    const double ly = relativeLuminance(y);
    return (std::max(lx, ly) + 0.05) / (std::min(lx, ly) + 0.05);
}

Color contrastForeground(const Color &color)
{
    const Color painted = compositeOverWhite(color);
    return contrastRatio(painted, kWhite) > contrastRatio(painted, kBlack) ? kWhite : kBlack;
}

Color readableInk(const Color &ink, const QList<Color> &backgrounds, const Color &target)
{
    for (int i = 0; i <= kSteps; ++i) {
        const Color candidate = blend(ink, target, double(i) / kSteps);
        const bool reads = std::all_of(backgrounds.begin(), backgrounds.end(), [&](const Color &background) {
            return contrastRatio(candidate, background) >= kInkContrast;
        });
        if (reads)
            return candidate;
    }
    return target;
}

Color readableSurface(const Color &surface, const Color &foreground)
{
    // Pulled away from the foreground: black under white ink, white under dark ink. Pulling
    // towards white whenever the ink is not pure white would whiten a chosen surface under
    // the dark theme's near-white ink (0xFFE8EDF7) until nothing on it could be read.
    const Color pullTarget = contrastForeground(foreground);
    for (int i = 0; i <= kSteps; ++i) {
        const Color candidate = blend(surface, pullTarget, double(i) / kSteps);
        if (contrastRatio(candidate, foreground) >= kSurfaceContrast)
            return candidate;
    }
    return pullTarget;
}

std::pair<Color, Color> navigationGradient(const Color &color, double strength)
{
    const double s = std::clamp(strength, 0.0, 0.24);
    const Color fg = contrastForeground(color);
    Color end = blend(color, kWhite, s);
    for (int i = 0; i < kMaxPullBacks && contrastRatio(end, fg) < kInkContrast; ++i)
        end = blend(end, color, 0.5);
    if (relativeLuminance(color) > 0.98)
        return {blend(color, kBlack, s * 0.2), color};
    return {color, end};
}

} // namespace korvik::theme
