/*
 * Measures hue, chroma and tone of an sRGB colour, and builds colours from those three. On the way
 * in, the bytes become linear light on a 0..100 scale, then XYZ, then cone responses adapted to
 * one fixed set of viewing conditions, which is computed once and shared. Tone is taken
 * separately, from the luminance Y alone. On the way back, the solver picks an ARGB value and the
 * object is measured from that value, so it can report other numbers than were asked for.
 */
#include "app/theme/material/hct.h"

#include "app/theme/material/hct_detail.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

// A port of the HCT colour space of the Material colour utilities (CAM16 under the default
// viewing conditions plus its closed-form solver). The arithmetic follows the reference
// step by step so that generated schemes match it to the last bit of every channel.

namespace korvik::theme {

namespace hct_detail {

constexpr double kPi = std::numbers::pi;

constexpr Mat3 kSrgbToXyz = {
    {{0.41233895, 0.35762064, 0.18051042}, {0.2126, 0.7152, 0.0722}, {0.01932141, 0.11916382, 0.95034478}}};
constexpr Vec3 kWhitePointD65 = {95.047, 100.0, 108.883};

double signum(double v)
{
    return v < 0 ? -1.0 : (v == 0 ? 0.0 : 1.0);
}

double lerp(double start, double stop, double amount)
{
    return (1.0 - amount) * start + amount * stop;
}

Vec3 matrixMultiply(const Vec3 &row, const Mat3 &m)
{
    // Despite its name, the vector is multiplied as a column: each result is its dot product with
    // one row of the matrix.
    return {row[0] * m[0][0] + row[1] * m[0][1] + row[2] * m[0][2],
            row[0] * m[1][0] + row[1] * m[1][1] + row[2] * m[1][2],
            row[0] * m[2][0] + row[1] * m[2][1] + row[2] * m[2][2]};
}

uint32_t argbFromRgb(int r, int g, int b)
{
    return 0xFF000000u | (uint32_t(r & 255) << 16) | (uint32_t(g & 255) << 8) | uint32_t(b & 255);
}

double linearized(int component)
{
    const double normalized = component / 255.0;
    // Components 0 to 10 take the straight segment (10 / 255 = 0.0392) and 11 upwards the power
    // curve; 255 gives 100.
    if (normalized <= 0.040449936)
        return normalized / 12.92 * 100.0;
    return std::pow((normalized + 0.055) / 1.055, 2.4) * 100.0;
}

int delinearized(double component)
{
    const double normalized = component / 100.0;
    // Negative input takes the linear branch, so pow never sees it, and the clamp below then turns
    // it into 0.
    const double d = normalized <= 0.0031308 ? normalized * 12.92 : 1.055 * std::pow(normalized, 1.0 / 2.4) - 0.055;
    return std::clamp(static_cast<int>(hct_math::roundHalfUp(d * 255.0)), 0, 255);
}

uint32_t argbFromLinrgb(const Vec3 &lin)
{
    return argbFromRgb(delinearized(lin[0]), delinearized(lin[1]), delinearized(lin[2]));
}

Vec3 xyzFromArgb(uint32_t argb)
{
    const Vec3 lin = {linearized((argb >> 16) & 255), linearized((argb >> 8) & 255), linearized(argb & 255)};
    return matrixMultiply(lin, kSrgbToXyz);
}

double labF(double t)
{
    constexpr double e = 216.0 / 24389.0;
    constexpr double kappa = 24389.0 / 27.0;
    // The cube root and the straight line meet at e, so the curve has no jump there; the line
    // avoids the root's infinite slope at zero.
    return t > e ? std::pow(t, 1.0 / 3.0) : (kappa * t + 16) / 116;
}

double labInvf(double ft)
{
    constexpr double e = 216.0 / 24389.0;
    constexpr double kappa = 24389.0 / 27.0;
    const double ft3 = ft * ft * ft;
    // Tests the cube against the same threshold as labF, so each branch undoes its counterpart.
    return ft3 > e ? ft3 : (116 * ft - 16) / kappa;
}

ViewingConditions makeDefaultViewingConditions()
{
    const Vec3 xyz = kWhitePointD65;
    // L* 50 is a Y of about 18.4, which makes this about 11.7.
    const double adaptingLuminance = (200.0 / kPi) * hct_math::yFromLstar(50.0) / 100.0;
    const double backgroundLstar = 50.0;
    const double surround = 2.0;
    const double rW = xyz[0] * 0.401288 + xyz[1] * 0.650173 + xyz[2] * -0.051461;
    const double gW = xyz[0] * -0.250268 + xyz[1] * 1.204414 + xyz[2] * 0.045854;
    const double bW = xyz[0] * -0.002079 + xyz[1] * 0.048952 + xyz[2] * 0.953127;
    const double f = 0.8 + surround / 10.0;
    // A surround of 2.0 gives f = 1.0, hence c = 0.69 and nc = 1.0; the other branch serves darker
    // surrounds.
    const double c = f >= 0.9 ? lerp(0.59, 0.69, (f - 0.9) * 10.0) : lerp(0.525, 0.59, (f - 0.8) * 10.0);
    double d = f * (1.0 - (1.0 / 3.6) * std::exp((-adaptingLuminance - 42.0) / 92.0));
    d = std::clamp(d, 0.0, 1.0);
    const double nc = f;
    // Each factor mixes full adaptation to the white point (100 / response) with none (1.0) in the
    // proportion d.
    const Vec3 rgbD = {d * (100.0 / rW) + 1.0 - d, d * (100.0 / gW) + 1.0 - d, d * (100.0 / bW) + 1.0 - d};
    const double k = 1.0 / (5.0 * adaptingLuminance + 1.0);
    const double k4 = k * k * k * k;
    const double k4F = 1.0 - k4;
    const double fl = k4 * adaptingLuminance + 0.1 * k4F * k4F * std::cbrt(5.0 * adaptingLuminance);
    const double n = hct_math::yFromLstar(backgroundLstar) / xyz[1];
    const double z = 1.48 + std::sqrt(n);
    const double nbb = 0.725 / std::pow(n, 0.2);
    const Vec3 factors = {std::pow((fl * rgbD[0] * rW) / 100.0, 0.42), std::pow((fl * rgbD[1] * gW) / 100.0, 0.42),
                          std::pow((fl * rgbD[2] * bW) / 100.0, 0.42)};
    const Vec3 rgbA = {(400.0 * factors[0]) / (factors[0] + 27.13), (400.0 * factors[1]) / (factors[1] + 27.13),
                       (400.0 * factors[2]) / (factors[2] + 27.13)};
    // The achromatic response of white itself; cam16HueChroma divides by it, so lightness is
    // relative to white.
    const double aw = (2.0 * rgbA[0] + rgbA[1] + 0.05 * rgbA[2]) * nbb;
    // The values are matched to the struct's fields by position, and since they are nearly all
    // doubles a swapped pair would still compile. nbb appears twice because ncb has the same
    // value.
    return {n, aw, nbb, nbb, c, nc, rgbD, fl, std::pow(fl, 0.25), z};
}

const ViewingConditions &defaultViewingConditions()
{
    // Built on the first call, so code that runs during static initialisation can use it too.
    static const ViewingConditions vc = makeDefaultViewingConditions();
    return vc;
}

// Hue and chroma of CAM16 for an sRGB colour.
void cam16HueChroma(uint32_t argb, double &hueOut, double &chromaOut)
{
    const ViewingConditions &vc = defaultViewingConditions();
    const double redL = linearized((argb >> 16) & 255);
    const double greenL = linearized((argb >> 8) & 255);
    const double blueL = linearized(argb & 255);
    // These coefficients repeat kSrgbToXyz, and the cone rows below repeat those applied to the
    // white point; both copies have to stay equal or white would no longer match aw.
    const double x = 0.41233895 * redL + 0.35762064 * greenL + 0.18051042 * blueL;
    const double y = 0.2126 * redL + 0.7152 * greenL + 0.0722 * blueL;
    const double z = 0.01932141 * redL + 0.11916382 * greenL + 0.95034478 * blueL;
    const double rC = 0.401288 * x + 0.650173 * y - 0.051461 * z;
    const double gC = -0.250268 * x + 1.204414 * y + 0.045854 * z;
    const double bC = -0.002079 * x + 0.048952 * y + 0.953127 * z;
    const double rD = vc.rgbD[0] * rC;
    const double gD = vc.rgbD[1] * gC;
    const double bD = vc.rgbD[2] * bC;
    // A fractional power of a negative number is NaN, so the compression works on the magnitude
    // and signum restores the sign afterwards.
    const double rAF = std::pow((vc.fl * std::abs(rD)) / 100.0, 0.42);
    const double gAF = std::pow((vc.fl * std::abs(gD)) / 100.0, 0.42);
    const double bAF = std::pow((vc.fl * std::abs(bD)) / 100.0, 0.42);
    const double rA = (signum(rD) * 400.0 * rAF) / (rAF + 27.13);
    const double gA = (signum(gD) * 400.0 * gAF) / (gAF + 27.13);
    const double bA = (signum(bD) * 400.0 * bAF) / (bAF + 27.13);
    // a and b are the red-green and yellow-blue opponent signals: their angle is the hue, and
    // their length feeds the chroma.
    const double a = (11.0 * rA + -12.0 * gA + bA) / 11.0;
    const double b = (rA + gA - 2.0 * bA) / 9.0;
    const double u = (20.0 * rA + 20.0 * gA + 21.0 * bA) / 20.0;
    const double p2 = (40.0 * rA + 20.0 * gA + bA) / 20.0;
    const double atanDegrees = (std::atan2(b, a) * 180.0) / kPi;
    // atan2 answers in -180..180; -30 becomes 330.
    const double hue = hct_math::sanitizeDegrees(atanDegrees);
    const double ac = p2 * vc.nbb;
    const double j = 100.0 * std::pow(ac / vc.aw, vc.c * vc.z);
    const double huePrime = hue < 20.14 ? hue + 360 : hue;
    const double eHue = 0.25 * (std::cos((huePrime * kPi) / 180.0 + 2.0) + 3.8);
    const double p1 = (50000.0 / 13.0) * eHue * vc.nc * vc.ncb;
    // The 0.305 keeps the divisor above zero for black, where u is 0; t and the chroma then come
    // out as 0.
    const double t = (p1 * std::sqrt(a * a + b * b)) / (u + 0.305);
    const double alpha = std::pow(t, 0.9) * std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
    hueOut = hue;
    chromaOut = alpha * std::sqrt(j / 100.0);
}

} // namespace hct_detail

using namespace hct_detail;

namespace hct_math {

double yFromLstar(double lstar)
{
    return 100.0 * labInvf((lstar + 16.0) / 116.0);
}

double lstarFromY(double y)
{
    return labF(y / 100.0) * 116.0 - 16.0;
}

double lstarFromArgb(uint32_t argb)
{
    const double y = xyzFromArgb(argb)[1];
    return 116.0 * labF(y / 100.0) - 16.0;
}

uint32_t argbFromLstar(double lstar)
{
    // The luminance weights add up to 1, so a grey whose three linear components equal Y has
    // exactly that luminance before rounding to bytes.
    const int component = delinearized(yFromLstar(lstar));
    return argbFromRgb(component, component, component);
}

double sanitizeDegrees(double degrees)
{
    // fmod keeps the sign of its first argument, so the result lies in -360..360 and one added
    // turn is enough.
    degrees = std::fmod(degrees, 360.0);
    if (degrees < 0)
        degrees += 360.0;
    return degrees;
}

double roundHalfUp(double value)
{
    // -2.5 gives -2 here, where std::round would give -3.
    return std::floor(value + 0.5);
}

} // namespace hct_math

Hct::Hct(uint32_t argb) : m_argb(argb)
{
    cam16HueChroma(argb, m_hue, m_chroma);
    m_tone = hct_math::lstarFromArgb(argb);
}

Hct Hct::fromArgb(uint32_t argb)
{
    return Hct(argb);
}

Hct Hct::from(double hue, double chroma, double tone)
{
    // The request itself is not stored. Asking for more chroma than sRGB holds at a tone therefore
    // reports the chroma reached, which the key colour search in the tonal palette depends on.
    return Hct(solveToArgb(hue, chroma, tone));
}

} // namespace korvik::theme
