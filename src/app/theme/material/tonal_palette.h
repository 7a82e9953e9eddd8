/*
 * Holds one hue and chroma with their key colour, and hands out an ARGB value for a tone on
 * request.
 */
#pragma once

#include "app/theme/material/hct.h"

#include <cstdint>
#include <map>

namespace korvik::theme {

// All tones (0..100) of one hue and chroma in HCT.
class TonalPalette
{
public:
    static TonalPalette fromHueAndChroma(double hue, double chroma);

    double hue() const { return m_hue; }
    double chroma() const { return m_chroma; }
    const Hct &keyColor() const { return m_keyColor; }
    uint32_t tone(double tone) const;
    // The round trip through 8-bit ARGB means the result's tone can differ slightly from the one
    // asked for.
    Hct hct(double tone) const { return Hct::fromArgb(this->tone(tone)); }

private:
    TonalPalette(double hue, double chroma, Hct keyColor);

    double m_hue;
    double m_chroma;
    Hct m_keyColor;
    mutable std::map<double, uint32_t> m_cache;
};

} // namespace korvik::theme
