/*
 * Measures contrast by converting tones to luminance, and finds tones for a wanted ratio by
 * solving the same formula backwards. foregroundTone tries both directions and picks a side by the
 * background's tone.
 */
#include "app/theme/material/tone_contrast.h"

#include "app/theme/material/hct.h"

#include <algorithm>
#include <cmath>

namespace korvik::theme::tone_contrast {

namespace {

// Luminance runs from 0 to 100 here, so white on black gives 105 / 5 = 21, the largest ratio.
double ratioOfYs(double y1, double y2)
{
    const double lighter = y1 > y2 ? y1 : y2;
    const double darker = lighter == y2 ? y1 : y2;
    return (lighter + 5.0) / (darker + 5.0);
}

} // namespace

double ratioOfTones(double a, double b)
{
    a = std::clamp(a, 0.0, 100.0);
    b = std::clamp(b, 0.0, 100.0);
    return ratioOfYs(hct_math::yFromLstar(a), hct_math::yFromLstar(b));
}

double lighterTone(double tone, double ratio)
{
    if (tone < 0.0 || tone > 100.0)
        return -1.0;
    const double darkY = hct_math::yFromLstar(tone);
    const double lightY = ratio * (darkY + 5.0) - 5.0;
    const double real = ratioOfYs(lightY, darkY);
    if (real < ratio && std::abs(real - ratio) > 0.04)
        return -1;
    // Goes 0.4 past the exact solution, so the tone lands slightly beyond the ratio rather than
    // just short of it.
    const double value = hct_math::lstarFromY(lightY) + 0.4;
    return value < 0 || value > 100 ? -1 : value;
}

double darkerTone(double tone, double ratio)
{
    if (tone < 0.0 || tone > 100.0)
        return -1.0;
    const double lightY = hct_math::yFromLstar(tone);
    const double darkY = ((lightY + 5.0) / ratio) - 5.0;
    const double real = ratioOfYs(lightY, darkY);
    if (real < ratio && std::abs(real - ratio) > 0.04)
        return -1;
    const double value = hct_math::lstarFromY(darkY) - 0.4;
    return value < 0 || value > 100 ? -1 : value;
}

bool tonePrefersLightForeground(double tone)
{
    return hct_math::roundHalfUp(tone) < 60.0;
}

// A side that cannot reach the ratio falls back to white or black and is compared by what it does
// reach. For a background of 40 and a ratio of 7, white gives about 6.5 and black about 3.3, so
// the result is 100.
double foregroundTone(double bgTone, double ratio)
{
    const double lighterSafe = lighterTone(bgTone, ratio);
    const double darkerSafe = darkerTone(bgTone, ratio);
    const double lighter = lighterSafe < 0.0 ? 100.0 : lighterSafe;
    const double darker = darkerSafe < 0.0 ? 0.0 : darkerSafe;
    const double lighterRatio = ratioOfTones(lighter, bgTone);
    const double darkerRatio = ratioOfTones(darker, bgTone);
    if (tonePrefersLightForeground(bgTone)) {
        const bool negligible =
            std::abs(lighterRatio - darkerRatio) < 0.1 && lighterRatio < ratio && darkerRatio < ratio;
        return lighterRatio >= ratio || lighterRatio >= darkerRatio || negligible ? lighter : darker;
    }
    return darkerRatio >= ratio || darkerRatio >= lighterRatio ? darker : lighter;
}

} // namespace korvik::theme::tone_contrast
