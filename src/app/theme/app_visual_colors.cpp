/*
 * Derives, blends and applies the seven visual colours. fromScheme and lerp fill the struct by
 * position, and since every field is a Color, reordering the fields in the header would swap
 * colours without a compile error.
 */
#include "app/theme/app_visual_colors.h"

#include "app/theme/color_contrast.h"
#include "app/theme/material/tonal_scheme.h"

namespace korvik::theme {

// Add reuses the scheme's primary and secondary its surface. Only success and warning start from
// fixed inks, so only those two are checked for readability here.
AppVisualColors AppVisualColors::fromScheme(const MaterialColorScheme &scheme)
{
    const Color surface = Color::fromArgb(scheme.surface);
    const Color onSurfaceInk = contrastForeground(surface);
    const Color primary = Color::fromArgb(scheme.primary);
    return {primary,
            surface,
            primary,
            readableInk(Color::fromArgb(0xFF216E39), {surface}, onSurfaceInk),
            readableInk(Color::fromArgb(0xFF965500), {surface}, onSurfaceInk),
            Color::fromArgb(scheme.error),
            Color::fromArgb(scheme.onSurfaceVariant)};
}

AppVisualColors AppVisualColors::lerp(const std::optional<AppVisualColors> &other, double t) const
{
    // With nothing to blend towards, t is ignored.
    if (!other)
        return *this;
    return {blend(primary, other->primary, t), blend(secondary, other->secondary, t), blend(add, other->add, t),
            blend(success, other->success, t), blend(warning, other->warning, t),     blend(danger, other->danger, t),
            blend(muted, other->muted, t)};
}

// Only colours are set; paddings, height and radius keep the ButtonStyle defaults.
ButtonStyle AppVisualColors::addButtonStyle() const
{
    const Color foreground = contrastForeground(add);
    ButtonStyle style;
    style.background = add;
    style.disabledBackground = add.withOpacity(0.12);
    style.foreground = foreground;
    style.disabledForeground = foreground.withOpacity(0.38);
    return style;
}

} // namespace korvik::theme
