#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace korvik::theme {

// The colour roles of a Material 3 colour scheme, as opaque 32-bit ARGB values.
struct MaterialColorScheme
{
    uint32_t primary = 0, onPrimary = 0, primaryContainer = 0, onPrimaryContainer = 0;
    uint32_t primaryFixed = 0, primaryFixedDim = 0, onPrimaryFixed = 0, onPrimaryFixedVariant = 0;
    uint32_t secondary = 0, onSecondary = 0, secondaryContainer = 0, onSecondaryContainer = 0;
    uint32_t secondaryFixed = 0, secondaryFixedDim = 0, onSecondaryFixed = 0, onSecondaryFixedVariant = 0;
    uint32_t tertiary = 0, onTertiary = 0, tertiaryContainer = 0, onTertiaryContainer = 0;
    uint32_t tertiaryFixed = 0, tertiaryFixedDim = 0, onTertiaryFixed = 0, onTertiaryFixedVariant = 0;
    uint32_t error = 0, onError = 0, errorContainer = 0, onErrorContainer = 0;
    uint32_t surface = 0, onSurface = 0, surfaceDim = 0, surfaceBright = 0;
    uint32_t surfaceContainerLowest = 0, surfaceContainerLow = 0, surfaceContainer = 0;
    uint32_t surfaceContainerHigh = 0, surfaceContainerHighest = 0, onSurfaceVariant = 0;
    uint32_t outline = 0, outlineVariant = 0, shadow = 0, scrim = 0;
    uint32_t inverseSurface = 0, inverseOnSurface = 0, inversePrimary = 0, surfaceTint = 0;

    // Every role with its camelCase name, in declaration order (for tests and diagnostics).
    std::vector<std::pair<QString, uint32_t>> roles() const;
};

// The Material 3 scheme generated from a seed colour: the tonal-spot variant under the 2021
// colour rules, which is what seeded toolkit themes use. contrastLevel 0 is standard contrast.
MaterialColorScheme tonalSpotScheme(uint32_t seedArgb, bool dark, double contrastLevel = 0.0);

} // namespace korvik::theme
