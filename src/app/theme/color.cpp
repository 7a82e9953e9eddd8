/*
 * Converts theme colours between packed 32-bit ARGB and floating-point channels, and does the
 * blending, compositing and luminance arithmetic on the floats. Rounding to bytes happens in
 * argb(), which the Qt colour and the text name both go through.
 */
#include "app/theme/color.h"

#include <QColor>

#include <algorithm>
#include <cmath>

namespace korvik::theme {

namespace {

double channel(uint32_t argb, int shift)
{
    return double((argb >> shift) & 0xFF) / 255.0;
}

uint32_t byte(double value)
{
    // Clamping comes before the mask, or a channel of 1.2 would become 306 and wrap to 50 instead
    // of 255.
    return uint32_t(std::lround(std::clamp(value, 0.0, 1.0) * 255.0)) & 0xFF;
}

double linear(double c)
{
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

} // namespace

Color Color::fromArgb(uint32_t argb)
{
    return {channel(argb, 24), channel(argb, 16), channel(argb, 8), channel(argb, 0)};
}

Color Color::opaqueFromArgb(int64_t value)
{
    // The mask drops a stored alpha byte or sign bits: -1 reads as opaque white.
    return fromArgb(0xFF000000u | (uint32_t(value & 0xFFFFFF)));
}

uint32_t Color::argb() const
{
    return (byte(a) << 24) | (byte(r) << 16) | (byte(g) << 8) | byte(b);
}

QColor Color::toQColor() const
{
    const uint32_t v = argb();
    return QColor::fromRgba(v);
}

QString Color::name() const
{
    return QStringLiteral("#%1").arg(argb(), 8, 16, QLatin1Char('0')).toUpper();
}

Color blend(const Color &from, const Color &to, double t)
{
    const auto mix = [t](double x, double y) { return std::clamp(x + (y - x) * t, 0.0, 1.0); };
    return {mix(from.a, to.a), mix(from.r, to.r), mix(from.g, to.g), mix(from.b, to.b)};
}

Color compositeOverWhite(const Color &color)
{
    // Black at alpha 0.5 gives 0.5 in each channel.
    const auto over = [&](double c) { return c * color.a + 1.0 * (1.0 - color.a); };
    return {1.0, over(color.r), over(color.g), over(color.b)};
}

double relativeLuminance(const Color &color)
{
    return 0.2126 * linear(color.r) + 0.7152 * linear(color.g) + 0.0722 * linear(color.b);
}

} // namespace korvik::theme
