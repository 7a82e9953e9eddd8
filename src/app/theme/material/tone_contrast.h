#pragma once

namespace korvik::theme::tone_contrast {

// Contrast between tones (L*), measured the way the dynamic colour rules measure it.
double ratioOfTones(double toneA, double toneB);
// The tone that reaches the ratio above (lighter) or below (darker) the given one; -1 when
// no tone in 0..100 does.
double lighterTone(double tone, double ratio);
double darkerTone(double tone, double ratio);
// Tones below 60 read better with light text.
bool tonePrefersLightForeground(double tone);
// The tone of a foreground that reaches the ratio on a background of bgTone, preferring the
// lighter side on dark backgrounds.
double foregroundTone(double bgTone, double ratio);

} // namespace korvik::theme::tone_contrast
