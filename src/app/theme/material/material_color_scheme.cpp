/*
 * Turns the colour fields of a scheme into an ordered list of name and ARGB pairs, so that code
 * can walk the roles without naming each field. The list is written out by hand: a field added to
 * the scheme appears in it only when a pair is added here too.
 */
#include "app/theme/material/tonal_scheme.h"

namespace korvik::theme {

// Each call builds a new list holding copies of the values, so a list taken earlier does not
// follow later changes to the scheme. The vector keeps the written order, which a map sorted by
// name would lose; finding a single role means scanning it.
std::vector<std::pair<QString, uint32_t>> MaterialColorScheme::roles() const
{
    // Primary, secondary and tertiary each give eight roles in the same sequence, followed by four
    // for error and then the surfaces, outlines and remaining roles. Each name is spelled exactly
    // like its field, but the compiler cannot check that the two agree, so a rename has to change
    // both halves of the pair.
    return {
        {QStringLiteral("primary"), primary},
        {QStringLiteral("onPrimary"), onPrimary},
        {QStringLiteral("primaryContainer"), primaryContainer},
        {QStringLiteral("onPrimaryContainer"), onPrimaryContainer},
        {QStringLiteral("primaryFixed"), primaryFixed},
        {QStringLiteral("primaryFixedDim"), primaryFixedDim},
        {QStringLiteral("onPrimaryFixed"), onPrimaryFixed},
        {QStringLiteral("onPrimaryFixedVariant"), onPrimaryFixedVariant},
        {QStringLiteral("secondary"), secondary},
        {QStringLiteral("onSecondary"), onSecondary},
        {QStringLiteral("secondaryContainer"), secondaryContainer},
        {QStringLiteral("onSecondaryContainer"), onSecondaryContainer},
        {QStringLiteral("secondaryFixed"), secondaryFixed},
        {QStringLiteral("secondaryFixedDim"), secondaryFixedDim},
        {QStringLiteral("onSecondaryFixed"), onSecondaryFixed},
        {QStringLiteral("onSecondaryFixedVariant"), onSecondaryFixedVariant},
        {QStringLiteral("tertiary"), tertiary},
        {QStringLiteral("onTertiary"), onTertiary},
        {QStringLiteral("tertiaryContainer"), tertiaryContainer},
        {QStringLiteral("onTertiaryContainer"), onTertiaryContainer},
        {QStringLiteral("tertiaryFixed"), tertiaryFixed},
        {QStringLiteral("tertiaryFixedDim"), tertiaryFixedDim},
        {QStringLiteral("onTertiaryFixed"), onTertiaryFixed},
        {QStringLiteral("onTertiaryFixedVariant"), onTertiaryFixedVariant},
        {QStringLiteral("error"), error},
        {QStringLiteral("onError"), onError},
        {QStringLiteral("errorContainer"), errorContainer},
        {QStringLiteral("onErrorContainer"), onErrorContainer},
        {QStringLiteral("surface"), surface},
        {QStringLiteral("onSurface"), onSurface},
        {QStringLiteral("surfaceDim"), surfaceDim},
        {QStringLiteral("surfaceBright"), surfaceBright},
        {QStringLiteral("surfaceContainerLowest"), surfaceContainerLowest},
        {QStringLiteral("surfaceContainerLow"), surfaceContainerLow},
        {QStringLiteral("surfaceContainer"), surfaceContainer},
        {QStringLiteral("surfaceContainerHigh"), surfaceContainerHigh},
        {QStringLiteral("surfaceContainerHighest"), surfaceContainerHighest},
        {QStringLiteral("onSurfaceVariant"), onSurfaceVariant},
        {QStringLiteral("outline"), outline},
        {QStringLiteral("outlineVariant"), outlineVariant},
        {QStringLiteral("shadow"), shadow},
        {QStringLiteral("scrim"), scrim},
        {QStringLiteral("inverseSurface"), inverseSurface},
        {QStringLiteral("inverseOnSurface"), inverseOnSurface},
        {QStringLiteral("inversePrimary"), inversePrimary},
        {QStringLiteral("surfaceTint"), surfaceTint},
    };
}

} // namespace korvik::theme
