#pragma once

#include <QString>

#include <cstdint>

class QColor;

namespace korvik::theme {

// An sRGB colour with four channels in 0..1. Stored and compared as a 32-bit ARGB value
// whose bytes are the channels times 255, rounded; the arithmetic of the theme works on the
// floating-point channels so that blends in many small steps do not drift.
struct Color
{
    double a = 1.0;
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;

    static Color fromArgb(uint32_t argb);
    // Only the low 24 bits are used; the result is opaque (how stored colours are read).
    static Color opaqueFromArgb(int64_t value);
    uint32_t argb() const;
    Color opaque() const { return {1.0, r, g, b}; }
    Color withOpacity(double opacity) const { return {opacity, r, g, b}; }
    QColor toQColor() const;
    // "#AARRGGBB" for messages and test output.
    QString name() const;

    // Colours are the same when they persist to the same ARGB value.
    friend bool operator==(const Color &x, const Color &y) { return x.argb() == y.argb(); }
};

// The colours the program writes in more than one place, named once. Everything else comes
// from the applied theme.
namespace colors {
inline constexpr uint32_t white = 0xFFFFFFFF;
inline constexpr uint32_t black = 0xFF000000;
// The navigation navy: the navigation bar until the appearance settings give it a colour, the
// light theme's ink and the tax icons' ink in both themes.
inline constexpr uint32_t navigationNavy = 0xFF0F2D57;
// The dimming barrier behind dialog routes, central dialogs and blocking notices: black at 54%.
inline constexpr uint32_t scrim = 0x8A000000;
// The soft shadow under cards.
inline constexpr uint32_t cardShadow = 0x15002A66;
} // namespace colors

// Each channel linearly interpolated, a + (b - a) t, clamped to 0..1.
Color blend(const Color &from, const Color &to, double t);
// The colour painted over opaque white ("over" compositing).
Color compositeOverWhite(const Color &color);
// WCAG 2.0 relative luminance; alpha is ignored.
double relativeLuminance(const Color &color);

} // namespace korvik::theme
