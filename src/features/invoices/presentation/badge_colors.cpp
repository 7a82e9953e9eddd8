/*
 * Picks the background, text and border colours of the invoice chips. Status tones put an ink on a
 * faint tint of itself, while SEF states take a container colour and its matching text colour from
 * a tonal scheme. The scheme and its brightness come from the applied app theme, or from the
 * widget's palette when none is applied.
 */
#include "features/invoices/presentation/badge_colors.h"

#include "app/design/design_colors.h"
#include "app/theme/app_theme.h"
#include "app/theme/material/tonal_scheme.h"
#include "app/theme/ui/app_theme_applier.h"

#include <QPalette>
#include <QWidget>

namespace korvik::invoices {

namespace {

// Without an applied theme the window colour decides. Lightness runs from 0 to 255, so #202020
// (32) is dark and #F0F0F0 (240) is light. A null widget is judged by the default palette.
bool isDark(const QWidget *widget)
{
    if (const theme::AppTheme *applied = theme::currentAppTheme())
        return applied->brightness == theme::Brightness::Dark;
    const QPalette palette = widget ? widget->palette() : QPalette();
    return palette.color(QPalette::Window).lightness() < 128;
}

// The applied theme's scheme; without one (a widget shown outside the program), one seeded
// from the palette's highlight.
theme::MaterialColorScheme themeScheme(const QWidget *widget)
{
    if (const theme::AppTheme *applied = theme::currentAppTheme())
        return applied->scheme;
    const QPalette palette = widget ? widget->palette() : QPalette();
    return theme::tonalSpotScheme(palette.color(QPalette::Highlight).rgba(), isDark(widget));
}

const theme::MaterialColorScheme &confirmedScheme(bool dark)
{
    // Both schemes are built on the first call and kept, as they depend only on the constant seed.
    // That is why this can return a reference while themeScheme() returns a value.
    static const theme::MaterialColorScheme light = theme::tonalSpotScheme(sefConfirmedSeedArgb, false);
    static const theme::MaterialColorScheme night = theme::tonalSpotScheme(sefConfirmedSeedArgb, true);
    return dark ? night : light;
}

// The alpha is taken from the top byte; constructing a QColor directly from the number would
// ignore it.
QColor argb(uint32_t value)
{
    return QColor::fromRgba(value);
}

BadgeChipColors tinted(const theme::Color &ink)
{
    const QColor color = ink.toQColor();
    return {design::withOpacity(color, 0.10), color, QColor()};
}

} // namespace

BadgeChipColors statusBadgeColors(StatusBadgeTone tone, const QWidget *widget)
{
    const theme::AppVisualColors visual = theme::visualColorsOf(widget);
    switch (tone) {
    case StatusBadgeTone::plain: {
        const design::DesignColors colors = design::DesignColors::of(widget);
        return {QColor(Qt::transparent), colors.onSurfaceVariant, colors.outlineVariant};
    }
    case StatusBadgeTone::draft: {
        const QColor ink = design::DesignColors::of(widget).onSurfaceVariant;
        return {design::withOpacity(ink, 0.10), ink, QColor()};
    }
    case StatusBadgeTone::danger:
        return tinted(visual.danger);
    case StatusBadgeTone::warning:
        return tinted(visual.warning);
    case StatusBadgeTone::success:
        return tinted(visual.success);
    case StatusBadgeTone::muted:
        return tinted(visual.muted);
    }
    // Reached only by a tone value outside the cases above.
    return tinted(visual.muted);
}

BadgeChipColors sefBadgeColors(SefBadgeState state, const QWidget *widget)
{
    switch (state) {
    case SefBadgeState::confirmed: {
        const theme::MaterialColorScheme &scheme = confirmedScheme(isDark(widget));
        return {argb(scheme.primaryContainer), argb(scheme.onPrimaryContainer), QColor()};
    }
    case SefBadgeState::needsCheck: {
        const theme::MaterialColorScheme scheme = themeScheme(widget);
        return {argb(scheme.tertiaryContainer), argb(scheme.onTertiaryContainer), QColor()};
    }
    // These states leave the switch for the error colours below it, where an unlisted value ends
    // up too.
    case SefBadgeState::failed:
    case SefBadgeState::notOnSef:
        break;
    }
    const theme::MaterialColorScheme scheme = themeScheme(widget);
    return {argb(scheme.errorContainer), argb(scheme.onErrorContainer), QColor()};
}

QColor badgeNoteColor(const QWidget *widget)
{
    return design::DesignColors::of(widget).onSurfaceVariant;
}

} // namespace korvik::invoices
