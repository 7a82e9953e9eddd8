/*
 * Resolves every colour of an AppTheme from a brightness, an accent and the user's palette
 * overrides. The work runs in layers: background and foreground first, then surface and card, then
 * the inks checked against those three backgrounds, and finally the component colours derived from
 * all of them. Later steps read fields set by earlier ones, so the order of assignments matters.
 * An override replaces only the default of its own role, but the roles and components derived from
 * it follow.
 */
#include "app/theme/app_theme.h"

#include "app/theme/color_contrast.h"

namespace korvik::theme {

namespace {

Color argb(uint32_t value)
{
    return Color::fromArgb(value);
}

// One status ink as ARGB for light and for dark themes. These are starting values; buildAppTheme
// passes each through readableInk before use.
struct Inks
{
    uint32_t light;
    uint32_t dark;
};

constexpr Inks kSuccess{0xFF216E39, 0xFF81C784};
constexpr Inks kWarning{0xFF965500, 0xFFFFCC80};
constexpr Inks kDanger{0xFFC53030, 0xFFFFB4AB};
constexpr Inks kMuted{0xFF54616A, 0xFFB0BEC5};
constexpr Inks kOnSurfaceVariant{0xFF51658B, 0xFF94A3B8};
constexpr uint32_t kWarningSeed = 0xFFAD6800;

// The fixed sizes and weights of the text styles; only the colours depend on the settings.
AppTheme baseTheme()
{
    AppTheme t;
    t.headlineSmall = {24, 700, {}};
    t.titleLarge = {22, 700, {}};
    t.titleMedium = {16, 600, {}};
    t.titleSmall = {14, 500, {}};
    t.bodyLarge = {16, 400, {}};
    t.bodyMedium = {14, 400, {}};
    t.bodySmall = {12, 400, {}};
    t.cardShadow = argb(colors::cardShadow);
    return t;
}

// Built on the first call and kept, so each theme starts as a copy of the same fixed sizes and
// weights.
const AppTheme &sharedBase()
{
    static const AppTheme base = baseTheme();
    return base;
}

} // namespace

AppTheme buildAppTheme(Brightness brightness, AppAccent accent, const ThemePalette &palette)
{
    const bool light = brightness == Brightness::Light;
    const auto pick = [light](Inks inks) { return argb(light ? inks.light : inks.dark); };
    const Color accentColor = color(accent);

    AppTheme t = sharedBase();
    t.brightness = brightness;
    t.accent = accentColor;

    const std::optional<Color> customBackground = palette.color(PaletteRole::Background);
    t.background = customBackground.value_or(argb(light ? 0xFFF4F6FA : 0xFF14171E));
    // A custom background gets a foreground computed to contrast with it, since the fixed light
    // and dark foregrounds suit only the default backgrounds.
    t.foreground =
        customBackground ? contrastForeground(*customBackground) : argb(light ? colors::navigationNavy : 0xFFE8EDF7);
    t.surface = readableSurface(palette.color(PaletteRole::Surface).value_or(argb(light ? 0xFFFFFFFF : 0xFF20242D)),
                                t.foreground);
    // Without an override the card takes the surface as already adjusted above, not the raw
    // surface colour.
    t.card = readableSurface(palette.color(PaletteRole::Card).value_or(t.surface), t.foreground);
    const QList<Color> backgrounds = {t.background, t.surface, t.card};

    const MaterialColorScheme tonal = tonalSpotScheme(accentColor.argb(), !light);
    // A second scheme from the warning seed, used only for the tertiary container pair below.
    const MaterialColorScheme warningScheme = tonalSpotScheme(kWarningSeed, !light);

    // In dark themes the default is the scheme's tonal primary instead of the accent itself. The
    // add colour falls back to this result, so overriding Primary alone recolours the add button
    // too, while overriding Add leaves the primary as it was.
    const Color primary = palette.color(PaletteRole::Primary).value_or(light ? accentColor : argb(tonal.primary));
    const Color secondary = palette.color(PaletteRole::Secondary).value_or(t.surface);
    const Color add = palette.color(PaletteRole::Add).value_or(primary);
    const auto ink = [&](Inks base) { return readableInk(pick(base), backgrounds, t.foreground); };
    const Color danger = ink(kDanger);
    const Color onSurfaceVariant = ink(kOnSurfaceVariant);
    t.visual = {primary, secondary, add, ink(kSuccess), ink(kWarning), danger, ink(kMuted)};

    const Color outlineVariant = argb(light ? 0xFFE1ECFC : 0xFF334155);
    // Two primaries are kept apart: "primary" is the chosen colour, used to fill buttons, and
    // schemePrimary is its version adjusted for use as ink on the backgrounds. Text, links and
    // thin tints should take the second.
    const Color schemePrimary = readableInk(primary, backgrounds, t.foreground);
    MaterialColorScheme s = tonal;
    s.primary = schemePrimary.argb();
    s.onPrimary = contrastForeground(schemePrimary).argb();
    s.tertiaryContainer = warningScheme.primaryContainer;
    s.onTertiaryContainer = warningScheme.onPrimaryContainer;
    s.surface = t.surface.argb();
    s.onSurface = t.foreground.argb();
    s.onSurfaceVariant = onSurfaceVariant.argb();
    s.outlineVariant = outlineVariant.argb();
    s.error = danger.argb();
    s.onError = contrastForeground(danger).argb();
    // All container levels share one surface colour and the tint is fully transparent, so
    // elevation does not change a colour.
    s.surfaceContainerLowest = s.surfaceContainerLow = s.surfaceContainer = s.surface;
    s.surfaceContainerHigh = s.surfaceContainerHighest = s.surface;
    s.surfaceTint = 0x00000000;
    t.scheme = s;
    t.cardBorder = palette.color(PaletteRole::CardBorder).value_or(outlineVariant);

    // bodySmall is left out on purpose of the loop's colour: it gets the quieter variant ink
    // below.
    for (TextStyle *style :
         {&t.headlineSmall, &t.titleLarge, &t.titleMedium, &t.titleSmall, &t.bodyLarge, &t.bodyMedium})
        style->color = t.foreground;
    t.bodySmall.color = onSurfaceVariant;

    t.filledBackground = primary;
    t.filledDisabledBackground = t.foreground.withOpacity(0.12);
    t.filledForeground = contrastForeground(primary);
    t.filledDisabledForeground = t.foreground.withOpacity(0.38);

    t.outlinedBackground = secondary;
    // Outlined text sits on the secondary colour, so it is checked against that instead of the
    // three general backgrounds.
    t.outlinedForeground = readableInk(schemePrimary, {secondary}, contrastForeground(secondary));
    t.outlinedDisabledForeground = t.outlinedForeground.withOpacity(0.38);

    const Color onAccent = contrastForeground(accentColor);
    // The rail follows the accent directly; a Primary override does not reach it.
    t.railBackground = accentColor;
    t.railIndicator = onAccent;
    t.railSelectedIcon = accentColor;
    t.railSelectedLabel = onAccent;
    t.railUnselected = onAccent;

    t.navigationBarBackground = t.surface;
    t.navigationBarIndicator = argb(s.primaryContainer);

    t.segmentSelectedBackground = primary;
    t.segmentSelectedForeground = contrastForeground(primary);
    t.segmentUnselectedBackground = schemePrimary.withOpacity(0.06);

    t.tooltipBackground = t.foreground;
    t.tooltipForeground = contrastForeground(t.foreground);
    t.tableHeading = schemePrimary.withOpacity(0.05);
    return t;
}

} // namespace korvik::theme
