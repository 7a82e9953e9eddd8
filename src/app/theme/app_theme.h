#pragma once

#include "app/theme/app_visual_colors.h"
#include "app/theme/appearance_settings.h"
#include "app/theme/color.h"
#include "app/theme/material/tonal_scheme.h"

#include <QString>

namespace korvik::theme {

// One text style of the theme (sizes in logical pixels).
struct TextStyle
{
    int pixelSize = 14;
    int weight = 400;
    Color color;
};

// The application's theme for one brightness: the colour scheme, the visual colours and the
// resolved colours of every component. Pure data; app_style_sheet turns it into Qt's form.
struct AppTheme
{
    static inline const QString fontFamily = QStringLiteral("Roboto");

    Brightness brightness = Brightness::Light;
    Color accent;
    Color background;
    Color foreground;
    Color surface;
    Color card;
    Color cardBorder;
    MaterialColorScheme scheme;
    AppVisualColors visual;

    TextStyle headlineSmall, titleLarge, titleMedium, titleSmall, bodyLarge, bodyMedium, bodySmall;

    // Filled buttons.
    Color filledBackground, filledDisabledBackground, filledForeground, filledDisabledForeground;
    // Outlined buttons.
    Color outlinedBackground, outlinedForeground, outlinedDisabledForeground;
    // Navigation rail (indicator corners 6, selected label bold, extended width at least 208).
    Color railBackground, railIndicator, railSelectedIcon, railSelectedLabel, railUnselected;
    static constexpr int railIndicatorRadius = 6;
    static constexpr int railExtendedMinWidth = 208;
    // Bottom navigation bar.
    Color navigationBarBackground, navigationBarIndicator;
    // Segmented buttons.
    Color segmentSelectedBackground, segmentSelectedForeground, segmentUnselectedBackground;
    Color tooltipBackground, tooltipForeground;
    Color tableHeading;
    Color cardShadow;

    Color schemeColor(uint32_t MaterialColorScheme::*role) const { return Color::fromArgb(scheme.*role); }
};

// The theme for a brightness from the accent and that brightness's palette overrides.
AppTheme buildAppTheme(Brightness brightness, AppAccent accent, const ThemePalette &palette);

} // namespace korvik::theme
