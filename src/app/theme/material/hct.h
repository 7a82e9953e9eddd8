#pragma once

#include <cstdint>

namespace korvik::theme {

// A colour in the HCT space of Material 3 (hue and chroma of CAM16, tone = L* of CIELAB),
// kept together with the sRGB colour it stands for. Colours are opaque 32-bit ARGB values.
class Hct
{
public:
    static Hct fromArgb(uint32_t argb);
    // The sRGB colour closest to the requested hue, chroma and tone; chroma is reduced
    // until the colour fits in sRGB, hue and tone are kept.
    static Hct from(double hue, double chroma, double tone);

    uint32_t toArgb() const { return m_argb; }
    double hue() const { return m_hue; }
    double chroma() const { return m_chroma; }
    double tone() const { return m_tone; }

private:
    explicit Hct(uint32_t argb);

    uint32_t m_argb = 0;
    double m_hue = 0;
    double m_chroma = 0;
    double m_tone = 0;
};

namespace hct_math {
double yFromLstar(double lstar);
double lstarFromY(double y);
double lstarFromArgb(uint32_t argb);
uint32_t argbFromLstar(double lstar);
double sanitizeDegrees(double degrees);
// Rounds half up like the reference implementation (Math.round), not half away from zero.
double roundHalfUp(double value);
} // namespace hct_math

} // namespace korvik::theme
