#pragma once

#include "app/theme/color.h"

#include <QMetaType>

#include <optional>

namespace korvik::theme {

struct MaterialColorScheme;

// The look of an "add" button (and of other filled buttons built from one colour).
struct ButtonStyle
{
    Color background;
    Color disabledBackground;
    Color foreground;
    Color disabledForeground;
    int paddingHorizontal = 18;
    int paddingVertical = 12;
    int minimumHeight = 48;
    int cornerRadius = 8;
};

// Seven colours every theme carries beside its colour scheme; screens take status inks and
// the "add" button's style from here.
struct AppVisualColors
{
    Color primary;   // the primary action colour before readability adjustment
    Color secondary; // secondary (outlined) action background
    Color add;       // "add" button fill
    Color success;   // success ink
    Color warning;   // warning ink
    Color danger;    // danger ink
    Color muted;     // muted ink

    // For a theme that carries no visual colours: derived from its colour scheme.
    static AppVisualColors fromScheme(const MaterialColorScheme &scheme);

    // Each colour blended with the other's at t; no other gives this value unchanged.
    AppVisualColors lerp(const std::optional<AppVisualColors> &other, double t) const;
    ButtonStyle addButtonStyle() const;

    friend bool operator==(const AppVisualColors &, const AppVisualColors &) = default;
};

} // namespace korvik::theme

Q_DECLARE_METATYPE(korvik::theme::AppVisualColors)
