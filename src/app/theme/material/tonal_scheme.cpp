/*
 * Computes every colour role of a scheme from a seed colour, a dark flag and a contrast level.
 * tonalSpotScheme builds the palettes and asks argbOf for one role at a time; argbOf takes the
 * role's palette from ruleOf and its tone from toneOf. toneOf first resolves the role's background
 * by calling itself, and hands paired roles to pairedTone, which solves both members together.
 * Resolved tones are not stored, so each role is worked out afresh, and the background links in
 * ruleOf must never form a cycle.
 */
#include "app/theme/material/tonal_scheme.h"

#include "app/theme/material/hct.h"
#include "app/theme/material/tonal_palette.h"
#include "app/theme/material/tone_contrast.h"

#include <algorithm>
#include <cmath>
#include <optional>

// The tonal-spot variant of the Material 3 dynamic colour rules of 2021. Each role is a tone
// of one of six palettes; roles that sit on a background are pushed away from it until they
// reach the contrast their curve asks for, and paired roles (a colour and its container) keep
// a minimum tone distance.

namespace korvik::theme {

namespace {

using namespace tone_contrast;

// A new role needs a case in ruleOf; without one it falls through to a neutral tone of 50.
enum class Role {
    Background,
    OnBackground,
    Surface,
    SurfaceDim,
    SurfaceBright,
    SurfaceContainerLowest,
    SurfaceContainerLow,
    SurfaceContainer,
    SurfaceContainerHigh,
    SurfaceContainerHighest,
    OnSurface,
    OnSurfaceVariant,
    InverseSurface,
    InverseOnSurface,
    Outline,
    OutlineVariant,
    Shadow,
    Scrim,
    SurfaceTint,
    Primary,
    OnPrimary,
    PrimaryContainer,
    OnPrimaryContainer,
    InversePrimary,
    Secondary,
    OnSecondary,
    SecondaryContainer,
    OnSecondaryContainer,
    Tertiary,
    OnTertiary,
    TertiaryContainer,
    OnTertiaryContainer,
    Error,
    OnError,
    ErrorContainer,
    OnErrorContainer,
    PrimaryFixed,
    PrimaryFixedDim,
    OnPrimaryFixed,
    OnPrimaryFixedVariant,
    SecondaryFixed,
    SecondaryFixedDim,
    OnSecondaryFixed,
    OnSecondaryFixedVariant,
    TertiaryFixed,
    TertiaryFixedDim,
    OnTertiaryFixed,
    OnTertiaryFixedVariant,
};

enum class PaletteId { Primary, Secondary, Tertiary, Neutral, NeutralVariant, Error };

// Four values for the contrast levels -1, 0, 0.5 and 1. Mostly they are contrast ratios, but
// ruleOf also uses the type for surface tones that shift with the level.
struct ContrastCurve
{
    double low, normal, medium, high;

    // Interpolates linearly between the two neighbouring values and holds the end values outside
    // -1..1. For {4.5, 7, 11, 21}, level -0.5 gives 5.75 and level 0.25 gives 9.
    double get(double level) const
    {
        const auto lerp = [](double a, double b, double t) { return (1.0 - t) * a + t * b; };
        if (level <= -1.0)
            return low;
        if (level < 0.0)
            return lerp(low, normal, (level - (-1)) / 1);
        if (level < 0.5)
            return lerp(normal, medium, (level - 0) / 0.5);
        if (level < 1.0)
            return lerp(medium, high, (level - 0.5) / 0.5);
        return high;
    }
};

// Tells where member a of a pair stands. Nearer puts it closer to the background in both modes;
// Lighter makes it the lighter one, which is the closer one in light mode but the farther one in
// dark mode.
enum class Polarity { Nearer, Lighter };

// Two roles whose tones must differ by at least delta. Both roles' rules have to carry the same
// pair, because each role solves the pair on its own and then picks its own side of the result.
struct ToneDeltaPair
{
    Role a;
    Role b;
    double delta;
    Polarity polarity;
    // When the farther tone lands in 50..59, true moves both members out of that band and false
    // moves only the farther one.
    bool stayTogether;
};

struct Scheme
{
    bool dark;
    double contrastLevel;
    // tonalSpotScheme fills these by position, so changing their order would silently swap
    // palettes.
    TonalPalette primary, secondary, tertiary, neutral, neutralVariant, error;

    const TonalPalette &palette(PaletteId id) const
    {
        switch (id) {
        case PaletteId::Primary:
            return primary;
        case PaletteId::Secondary:
            return secondary;
        case PaletteId::Tertiary:
            return tertiary;
        case PaletteId::Neutral:
            return neutral;
        case PaletteId::NeutralVariant:
            return neutralVariant;
        case PaletteId::Error:
            return error;
        }
        return primary;
    }
};

// What toneOf needs to know about one role. The contrast step runs only if both background and
// curve are set, and secondBackground is looked at only after that step. A pair takes precedence:
// toneOf then leaves the whole role to pairedTone. ruleOf fills the fields by position.
struct RoleRule
{
    PaletteId palette;
    double tone;
    bool isBackground = false;
    std::optional<Role> background;
    std::optional<Role> secondBackground;
    std::optional<ContrastCurve> curve;
    std::optional<ToneDeltaPair> pair;
};

// Looks up the rule of a role for the scheme's mode and level. Backgrounds are only named here,
// not resolved, so pairedTone can fetch the rules of both members without starting a recursion.
RoleRule ruleOf(Role role, const Scheme &s)
{
    const bool d = s.dark;
    // The surface closest in tone to the foregrounds: at level 0 it is 24 in dark mode, against 22
    // for the highest container, and 87 in light mode, against 90. A light foreground in dark
    // mode, or a dark one in light mode, that has enough contrast here has at least as much on the
    // other surfaces.
    const Role highest = d ? Role::SurfaceBright : Role::SurfaceDim;
    // The dark tone comes first, so by(80, 40) is 80 in dark mode and 40 in light mode.
    const auto by = [d](double darkTone, double lightTone) { return d ? darkTone : lightTone; };
    // Reads a curve as tones rather than ratios: {12, 12, 16, 20} gives tone 16 at level 0.5.
    const auto level = [&](ContrastCurve c) { return c.get(s.contrastLevel); };
    const ContrastCurve text{4.5, 7, 11, 21};
    const ContrastCurve accent{3, 4.5, 7, 7};
    // At level 0 the ratio asked for is 1, which any two tones meet, so the contrast step leaves a
    // container at its listed tone. Above 0 the demand rises, to 3 at level 0.5.
    const ContrastCurve container{1, 1, 3, 4.5};
    const ContrastCurve onContainer{3, 4.5, 7, 11};
    // The container is member a and so stays nearer the background, with the main colour at least
    // 10 tones beyond it.
    const auto pairOf = [](Role containerRole, Role mainRole) {
        return ToneDeltaPair{containerRole, mainRole, 10, Polarity::Nearer, false};
    };
    // The listed tones 90 and 80 are already 10 apart, so the distance step acts only after the
    // contrast step has moved one of them.
    const auto fixedPair = [](Role fixed, Role dim) { return ToneDeltaPair{fixed, dim, 10, Polarity::Lighter, true}; };
    using P = PaletteId;
    switch (role) {
    case Role::Background:
        return {P::Neutral, by(6, 98), true, {}, {}, {}, {}};
    case Role::OnBackground:
        return {P::Neutral, by(90, 10), false, Role::Background, {}, ContrastCurve{3, 3, 4.5, 7}, {}};
    case Role::Surface:
        return {P::Neutral, by(6, 98), true, {}, {}, {}, {}};
    case Role::SurfaceDim:
        // The dim surface follows the contrast level only in light mode and the bright one only in
        // dark mode, the modes in which each serves as the highest surface.
        return {P::Neutral, d ? 6 : level({87, 87, 80, 75}), true, {}, {}, {}, {}};
    case Role::SurfaceBright:
        return {P::Neutral, d ? level({24, 24, 29, 34}) : 98, true, {}, {}, {}, {}};
    case Role::SurfaceContainerLowest:
        return {P::Neutral, d ? level({4, 4, 2, 0}) : 100, true, {}, {}, {}, {}};
    case Role::SurfaceContainerLow:
        return {P::Neutral, d ? level({10, 10, 11, 12}) : level({96, 96, 96, 95}), true, {}, {}, {}, {}};
    case Role::SurfaceContainer:
        return {P::Neutral, d ? level({12, 12, 16, 20}) : level({94, 94, 92, 90}), true, {}, {}, {}, {}};
    case Role::SurfaceContainerHigh:
        return {P::Neutral, d ? level({17, 17, 21, 25}) : level({92, 92, 88, 85}), true, {}, {}, {}, {}};
    case Role::SurfaceContainerHighest:
        return {P::Neutral, d ? level({22, 22, 26, 30}) : level({90, 90, 84, 80}), true, {}, {}, {}, {}};
    case Role::OnSurface:
        return {P::Neutral, by(90, 10), false, highest, {}, text, {}};
    case Role::OnSurfaceVariant:
        return {P::NeutralVariant, by(80, 30), false, highest, {}, onContainer, {}};
    case Role::InverseSurface:
        // Runs against the mode, light in dark mode and dark in light mode; inverse foregrounds
        // are therefore measured against this role and not against the highest surface.
        return {P::Neutral, by(90, 20), true, {}, {}, {}, {}};
    case Role::InverseOnSurface:
        return {P::Neutral, by(20, 95), false, Role::InverseSurface, {}, text, {}};
    case Role::Outline:
        return {P::NeutralVariant, by(60, 50), false, highest, {}, ContrastCurve{1.5, 3, 4.5, 7}, {}};
    case Role::OutlineVariant:
        return {P::NeutralVariant, by(30, 80), false, highest, {}, container, {}};
    case Role::Shadow:
    case Role::Scrim:
        // Tone 0 with no background or curve stays black at every contrast level.
        return {P::Neutral, 0, false, {}, {}, {}, {}};
    case Role::SurfaceTint:
        // Starts from the same tones as Primary but has no curve or pair, so it stays at 80 or 40
        // when Primary is moved.
        return {P::Primary, by(80, 40), true, {}, {}, {}, {}};
    case Role::Primary:
        return {P::Primary, by(80, 40), true, highest, {}, accent, pairOf(Role::PrimaryContainer, Role::Primary)};
    case Role::OnPrimary:
        return {P::Primary, by(20, 100), false, Role::Primary, {}, text, {}};
    case Role::PrimaryContainer:
        return {P::Primary, by(30, 90), true, highest, {}, container, pairOf(Role::PrimaryContainer, Role::Primary)};
    case Role::OnPrimaryContainer:
        return {P::Primary, by(90, 30), false, Role::PrimaryContainer, {}, onContainer, {}};
    case Role::InversePrimary:
        return {P::Primary, by(40, 80), false, Role::InverseSurface, {}, accent, {}};
    case Role::Secondary:
        return {P::Secondary, by(80, 40), true, highest, {}, accent, pairOf(Role::SecondaryContainer, Role::Secondary)};
    case Role::OnSecondary:
        return {P::Secondary, by(20, 100), false, Role::Secondary, {}, text, {}};
    case Role::SecondaryContainer:
        return {
            P::Secondary, by(30, 90), true, highest, {}, container, pairOf(Role::SecondaryContainer, Role::Secondary)};
    case Role::OnSecondaryContainer:
        return {P::Secondary, by(90, 30), false, Role::SecondaryContainer, {}, onContainer, {}};
    case Role::Tertiary:
        return {P::Tertiary, by(80, 40), true, highest, {}, accent, pairOf(Role::TertiaryContainer, Role::Tertiary)};
    case Role::OnTertiary:
        return {P::Tertiary, by(20, 100), false, Role::Tertiary, {}, text, {}};
    case Role::TertiaryContainer:
        return {P::Tertiary, by(30, 90), true, highest, {}, container, pairOf(Role::TertiaryContainer, Role::Tertiary)};
    case Role::OnTertiaryContainer:
        return {P::Tertiary, by(90, 30), false, Role::TertiaryContainer, {}, onContainer, {}};
    case Role::Error:
        return {P::Error, by(80, 40), true, highest, {}, accent, pairOf(Role::ErrorContainer, Role::Error)};
    case Role::OnError:
        return {P::Error, by(20, 100), false, Role::Error, {}, text, {}};
    case Role::ErrorContainer:
        return {P::Error, by(30, 90), true, highest, {}, container, pairOf(Role::ErrorContainer, Role::Error)};
    case Role::OnErrorContainer:
        return {P::Error, by(90, 30), false, Role::ErrorContainer, {}, onContainer, {}};
    case Role::PrimaryFixed:
        return {P::Primary, 90, true, highest, {}, container, fixedPair(Role::PrimaryFixed, Role::PrimaryFixedDim)};
    case Role::PrimaryFixedDim:
        return {P::Primary, 80, true, highest, {}, container, fixedPair(Role::PrimaryFixed, Role::PrimaryFixedDim)};
    case Role::OnPrimaryFixed:
        // Text on a fixed colour has to read on both the dim and the plain variant, hence the two
        // backgrounds.
        return {P::Primary, 10, false, Role::PrimaryFixedDim, Role::PrimaryFixed, text, {}};
    case Role::OnPrimaryFixedVariant:
        return {P::Primary, 30, false, Role::PrimaryFixedDim, Role::PrimaryFixed, onContainer, {}};
    case Role::SecondaryFixed:
        return {
            P::Secondary, 90, true, highest, {}, container, fixedPair(Role::SecondaryFixed, Role::SecondaryFixedDim)};
    case Role::SecondaryFixedDim:
        return {
            P::Secondary, 80, true, highest, {}, container, fixedPair(Role::SecondaryFixed, Role::SecondaryFixedDim)};
    case Role::OnSecondaryFixed:
        return {P::Secondary, 10, false, Role::SecondaryFixedDim, Role::SecondaryFixed, text, {}};
    case Role::OnSecondaryFixedVariant:
        return {P::Secondary, 30, false, Role::SecondaryFixedDim, Role::SecondaryFixed, onContainer, {}};
    case Role::TertiaryFixed:
        return {P::Tertiary, 90, true, highest, {}, container, fixedPair(Role::TertiaryFixed, Role::TertiaryFixedDim)};
    case Role::TertiaryFixedDim:
        return {P::Tertiary, 80, true, highest, {}, container, fixedPair(Role::TertiaryFixed, Role::TertiaryFixedDim)};
    case Role::OnTertiaryFixed:
        return {P::Tertiary, 10, false, Role::TertiaryFixedDim, Role::TertiaryFixed, text, {}};
    case Role::OnTertiaryFixedVariant:
        return {P::Tertiary, 30, false, Role::TertiaryFixedDim, Role::TertiaryFixed, onContainer, {}};
    }
    // Every Role returns above, so this is reached only by a value outside the enumeration.
    // Leaving out a default label lets compilers warn about a role without a case.
    return {P::Neutral, 50, false, {}, {}, {}, {}};
}

// Declared ahead because pairedTone and toneOf call each other. The recursion ends at roles
// without a background: OnPrimary asks for Primary, which asks for the highest surface.
double toneOf(Role role, const Scheme &s);

// Solves both tones of a pair and returns the one asked for. The steps are the same whichever
// member asks, so two separate calls agree on the result. The background of the asking role is
// used for both members, so their rules must name the same one.
double pairedTone(Role role, const RoleRule &self, const ToneDeltaPair &pair, const Scheme &s)
{
    const bool decreasingContrast = s.contrastLevel < 0;
    const bool aIsNearer = pair.polarity == Polarity::Nearer || (pair.polarity == Polarity::Lighter && !s.dark);
    const Role nearer = aIsNearer ? pair.a : pair.b;
    const Role farther = aIsNearer ? pair.b : pair.a;
    const RoleRule nearRule = ruleOf(nearer, s);
    const RoleRule farRule = ruleOf(farther, s);
    const bool amNearer = role == nearer;
    // The direction away from the background: up towards lighter tones in dark mode, down in light
    // mode. Multiplying a difference by it makes the distance positive when the farther tone is on
    // its proper side.
    const double expansionDir = s.dark ? 1 : -1;
    double nTone = nearRule.tone;
    double fTone = farRule.tone;
    if (self.background && nearRule.curve && farRule.curve) {
        const double bgTone = toneOf(*self.background, s);
        const double nContrast = nearRule.curve->get(s.contrastLevel);
        const double fContrast = farRule.curve->get(s.contrastLevel);
        // A listed tone that already meets its ratio is kept. In light mode at level 0, Primary's
        // 40 on SurfaceDim's 87 has a contrast of about 4.6, above the 4.5 asked for, so it stays
        // 40.
        if (ratioOfTones(bgTone, nTone) < nContrast)
            nTone = foregroundTone(bgTone, nContrast);
        if (ratioOfTones(bgTone, fTone) < fContrast)
            fTone = foregroundTone(bgTone, fContrast);
        // Below level 0 the tones are recomputed even when they have enough contrast; otherwise
        // they would stay at their listed values and the contrast would not come down.
        if (decreasingContrast) {
            nTone = foregroundTone(bgTone, nContrast);
            fTone = foregroundTone(bgTone, fContrast);
        }
    }
    const double delta = pair.delta;
    // The farther tone gives way first, and the nearer one moves only if the end of the scale
    // stops it. In dark mode with 95 and 97, the farther becomes 105, clamped to 100; that leaves
    // a distance of 5, so the nearer drops to 90.
    if ((fTone - nTone) * expansionDir < delta) {
        fTone = std::clamp(nTone + delta * expansionDir, 0.0, 100.0);
        if ((fTone - nTone) * expansionDir < delta)
            nTone = std::clamp(fTone - delta * expansionDir, 0.0, 100.0);
    }
    // Tones 50..59 give too little contrast against both black and white text.
    const auto moveNearerOutOfMidBand = [&] {
        // The nearer tone leaves the band in the direction of the farther one, which is then
        // pushed on if needed to keep delta: at least 70 in dark mode, at most 39 in light mode
        // for a delta of 10.
        if (expansionDir > 0) {
            nTone = 60;
            fTone = std::max(fTone, nTone + delta * expansionDir);
        } else {
            nTone = 49;
            fTone = std::min(fTone, nTone + delta * expansionDir);
        }
    };
    // In dark mode at level 0.5, PrimaryContainer needs a ratio of 3 on SurfaceBright's 29. That
    // gives a tone of about 59.8, so it is moved to 60.
    if (50 <= nTone && nTone < 60) {
        moveNearerOutOfMidBand();
    } else if (50 <= fTone && fTone < 60) {
        // Moving only the farther tone takes it away from the nearer one, so the distance between
        // them can only grow.
        if (pair.stayTogether)
            moveNearerOutOfMidBand();
        else
            fTone = expansionDir > 0 ? 60 : 49;
    }
    return amNearer ? nTone : fTone;
}

// Resolves the final tone of a role: the listed tone, adjusted until it has the curve's contrast
// on its background, then checked against a second background if there is one.
double toneOf(Role role, const Scheme &s)
{
    const RoleRule self = ruleOf(role, s);
    if (self.pair)
        return pairedTone(role, self, *self.pair, s);

    double answer = self.tone;
    // Nothing to measure against, so the listed tone is final. This is also where the recursion
    // through backgrounds ends.
    if (!self.background || !self.curve)
        return answer;
    const double bgTone = toneOf(*self.background, s);
    const double desired = self.curve->get(s.contrastLevel);
    if (ratioOfTones(bgTone, answer) < desired)
        answer = foregroundTone(bgTone, desired);
    // As in pairedTone, a reduced level has to replace a tone that has more contrast than asked
    // for.
    if (s.contrastLevel < 0)
        answer = foregroundTone(bgTone, desired);
    if (self.isBackground && 50 <= answer && answer < 60)
        answer = ratioOfTones(49, bgTone) >= desired ? 49 : 60;
    if (!self.secondBackground)
        return answer;

    const double bgTone1 = bgTone;
    const double bgTone2 = toneOf(*self.secondBackground, s);
    const double upper = std::max(bgTone1, bgTone2);
    const double lower = std::min(bgTone1, bgTone2);
    // In light mode at level 0, OnPrimaryFixed has tone 10 on backgrounds of 80 and 90. Even on 80
    // its contrast is about 10, above the 7 asked for, so 10 is kept.
    if (ratioOfTones(upper, answer) >= desired && ratioOfTones(lower, answer) >= desired)
        return answer;
    // A light foreground has least contrast on the lighter background and a dark one on the
    // darker, so each option is computed from its worst case and then holds for both. An option of
    // -1 means that no tone reaches the ratio.
    const double lightOption = lighterTone(upper, desired);
    const double darkOption = darkerTone(lower, desired);
    int available = 0;
    if (lightOption != -1)
        ++available;
    if (darkOption != -1)
        ++available;
    // One background that calls for light text is enough to choose the light side, with white as
    // the fallback when the ratio is out of reach.
    if (tonePrefersLightForeground(bgTone1) || tonePrefersLightForeground(bgTone2))
        return lightOption < 0 ? 100 : lightOption;
    if (available == 1)
        return lightOption != -1 ? lightOption : darkOption;
    // Reached when both options exist or neither does: the dark one wins, and black stands in if
    // there is none.
    return darkOption < 0 ? 0 : darkOption;
}

uint32_t argbOf(Role role, const Scheme &s)
{
    return s.palette(ruleOf(role, s).palette).tone(toneOf(role, s));
}

} // namespace

// Only the hue of the seed is used; its chroma and tone are dropped, so seeds of equal hue give
// the same scheme.
MaterialColorScheme tonalSpotScheme(uint32_t seedArgb, bool dark, double contrastLevel)
{
    const Hct source = Hct::fromArgb(seedArgb);
    const double hue = source.hue();
    // The palettes follow the member order of Scheme. The tertiary hue is turned by 60 degrees and
    // wrapped, so 330 becomes 30. The error palette has a fixed hue and chroma and does not depend
    // on the seed.
    const Scheme s{dark,
                   contrastLevel,
                   TonalPalette::fromHueAndChroma(hue, 36.0),
                   TonalPalette::fromHueAndChroma(hue, 16.0),
                   TonalPalette::fromHueAndChroma(hct_math::sanitizeDegrees(hue + 60.0), 24.0),
                   TonalPalette::fromHueAndChroma(hue, 6.0),
                   TonalPalette::fromHueAndChroma(hue, 8.0),
                   TonalPalette::fromHueAndChroma(25.0, 84.0)};
    // The fields start at 0, so a role without an assignment below would come out as fully
    // transparent black.
    MaterialColorScheme m;
    m.primary = argbOf(Role::Primary, s);
    m.onPrimary = argbOf(Role::OnPrimary, s);
    m.primaryContainer = argbOf(Role::PrimaryContainer, s);
    m.onPrimaryContainer = argbOf(Role::OnPrimaryContainer, s);
    m.primaryFixed = argbOf(Role::PrimaryFixed, s);
    m.primaryFixedDim = argbOf(Role::PrimaryFixedDim, s);
    m.onPrimaryFixed = argbOf(Role::OnPrimaryFixed, s);
    m.onPrimaryFixedVariant = argbOf(Role::OnPrimaryFixedVariant, s);
    m.secondary = argbOf(Role::Secondary, s);
    m.onSecondary = argbOf(Role::OnSecondary, s);
    m.secondaryContainer = argbOf(Role::SecondaryContainer, s);
    m.onSecondaryContainer = argbOf(Role::OnSecondaryContainer, s);
    m.secondaryFixed = argbOf(Role::SecondaryFixed, s);
    m.secondaryFixedDim = argbOf(Role::SecondaryFixedDim, s);
    m.onSecondaryFixed = argbOf(Role::OnSecondaryFixed, s);
    m.onSecondaryFixedVariant = argbOf(Role::OnSecondaryFixedVariant, s);
    m.tertiary = argbOf(Role::Tertiary, s);
    m.onTertiary = argbOf(Role::OnTertiary, s);
    m.tertiaryContainer = argbOf(Role::TertiaryContainer, s);
    m.onTertiaryContainer = argbOf(Role::OnTertiaryContainer, s);
    m.tertiaryFixed = argbOf(Role::TertiaryFixed, s);
    m.tertiaryFixedDim = argbOf(Role::TertiaryFixedDim, s);
    m.onTertiaryFixed = argbOf(Role::OnTertiaryFixed, s);
    m.onTertiaryFixedVariant = argbOf(Role::OnTertiaryFixedVariant, s);
    m.error = argbOf(Role::Error, s);
    m.onError = argbOf(Role::OnError, s);
    m.errorContainer = argbOf(Role::ErrorContainer, s);
    m.onErrorContainer = argbOf(Role::OnErrorContainer, s);
    m.surface = argbOf(Role::Surface, s);
    m.onSurface = argbOf(Role::OnSurface, s);
    m.surfaceDim = argbOf(Role::SurfaceDim, s);
    m.surfaceBright = argbOf(Role::SurfaceBright, s);
    m.surfaceContainerLowest = argbOf(Role::SurfaceContainerLowest, s);
    m.surfaceContainerLow = argbOf(Role::SurfaceContainerLow, s);
    m.surfaceContainer = argbOf(Role::SurfaceContainer, s);
    m.surfaceContainerHigh = argbOf(Role::SurfaceContainerHigh, s);
    m.surfaceContainerHighest = argbOf(Role::SurfaceContainerHighest, s);
    m.onSurfaceVariant = argbOf(Role::OnSurfaceVariant, s);
    m.outline = argbOf(Role::Outline, s);
    m.outlineVariant = argbOf(Role::OutlineVariant, s);
    m.shadow = argbOf(Role::Shadow, s);
    m.scrim = argbOf(Role::Scrim, s);
    m.inverseSurface = argbOf(Role::InverseSurface, s);
    m.inverseOnSurface = argbOf(Role::InverseOnSurface, s);
    m.inversePrimary = argbOf(Role::InversePrimary, s);
    m.surfaceTint = argbOf(Role::SurfaceTint, s);
    return m;
}

} // namespace korvik::theme
