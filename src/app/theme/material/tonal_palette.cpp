/*
 * Produces the tones of one hue and chroma as ARGB values, solving each on first request and
 * keeping it for later ones. Creating a palette also runs a binary search for its key colour,
 * which takes repeated HCT solves.
 */
#include "app/theme/material/tonal_palette.h"

#include <cmath>
#include <map>

namespace korvik::theme {

namespace {

bool isYellow(double hue)
{
    return hue >= 105 && hue < 125;
}

uint32_t averageArgb(uint32_t a, uint32_t b)
{
    const auto mid = [&](int shift) {
        const double sum = ((a >> shift) & 0xFF) + ((b >> shift) & 0xFF);
        return uint32_t(hct_math::roundHalfUp(sum / 2)) & 0xFF;
    };
    return 0xFF000000u | (mid(16) << 16) | (mid(8) << 8) | mid(0);
}

// The key colour is the tone nearest 50 at which the palette's hue can still carry the
// requested chroma; found by a binary search over the maximum chroma of each tone.
Hct findKeyColor(double hue, double requestedChroma)
{
    // Every probe reads the middle tone twice and its neighbour once, so caching saves repeated
    // solves.
    std::map<int, double> chromaCache;
    const auto maxChroma = [&](int tone) {
        const auto it = chromaCache.find(tone);
        if (it != chromaCache.end())
            return it->second;
        // 200 is more than sRGB can show, so the solver reduces it to the most this tone can hold.
        const double chroma = Hct::from(hue, 200.0, tone).chroma();
        chromaCache.emplace(tone, chroma);
        return chroma;
    };
    constexpr int pivotTone = 50;
    constexpr double epsilon = 0.01;
    int lowerTone = 0;
    int upperTone = 100;
    while (lowerTone < upperTone) {
        const int midTone = (lowerTone + upperTone) / 2;
        const bool isAscending = maxChroma(midTone) < maxChroma(midTone + 1);
        const bool sufficientChroma = maxChroma(midTone) >= requestedChroma - epsilon;
        if (sufficientChroma) {
            // With enough chroma, the end farther from 50 moves in. A chroma that every probed
            // tone can carry narrows 0..100 to 50..100, then 50..75, and ends at 50.
            if (std::abs(lowerTone - pivotTone) < std::abs(upperTone - pivotTone)) {
                upperTone = midTone;
            } else {
                // Two adjacent tones have the lower one as their middle; without this return the
                // range would stop shrinking.
                if (lowerTone == midTone)
                    return Hct::from(hue, requestedChroma, lowerTone);
                lowerTone = midTone;
            }
        } else if (isAscending) {
            // With too little chroma, the search climbs towards the tone where chroma peaks.
            lowerTone = midTone + 1;
        } else {
            upperTone = midTone;
        }
    }
    // A chroma no tone can reach ends near the peak, and the solver reduces it there.
    return Hct::from(hue, requestedChroma, lowerTone);
}

} // namespace

TonalPalette::TonalPalette(double hue, double chroma, Hct keyColor) : m_hue(hue), m_chroma(chroma), m_keyColor(keyColor)
{
}

TonalPalette TonalPalette::fromHueAndChroma(double hue, double chroma)
{
    return TonalPalette(hue, chroma, findKeyColor(hue, chroma));
}

uint32_t TonalPalette::tone(double tone) const
{
    const auto it = m_cache.find(tone);
    if (it != m_cache.end())
        return it->second;
    // Tone 99 of a yellow hue comes out greenish; the reference averages its neighbours.
    const uint32_t argb = (tone == 99 && isYellow(m_hue)) ? averageArgb(this->tone(98), this->tone(100))
                                                          : Hct::from(m_hue, m_chroma, tone).toArgb();
    m_cache.emplace(tone, argb);
    return argb;
}

} // namespace korvik::theme
