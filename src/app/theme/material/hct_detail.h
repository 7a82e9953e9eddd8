#pragma once

// The colour math shared by the HCT conversions and the HCT solver (internal to material/).

#include <array>
#include <cstdint>

namespace korvik::theme::hct_detail {

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;

struct ViewingConditions
{
    double n, aw, nbb, ncb, c, nc;
    Vec3 rgbD;
    double fl, fLRoot, z;
};

// sRGB D65 at 200/pi lux, mid-grey background, average surround.
const ViewingConditions &defaultViewingConditions();
double signum(double v);
Vec3 matrixMultiply(const Vec3 &row, const Mat3 &m);
uint32_t argbFromLinrgb(const Vec3 &lin);
// Hue and chroma of CAM16 for an sRGB colour.
void cam16HueChroma(uint32_t argb, double &hueOut, double &chromaOut);
// The sRGB colour of the hue, chroma and tone, chroma reduced until it fits.
uint32_t solveToArgb(double hueDegrees, double chroma, double lstar);

} // namespace korvik::theme::hct_detail
