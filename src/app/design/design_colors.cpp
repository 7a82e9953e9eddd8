#include "app/design/design_colors.h"

#include "app/theme/app_theme.h"
#include "app/theme/ui/app_theme_applier.h"

#include <QPalette>
#include <QWidget>

namespace korvik::design {

// The theme puts its colour scheme into the palette (which a subtree such as the theme
// preview may override); the roles the palette has no place for come from the applied
// theme itself.
DesignColors DesignColors::of(const QWidget *widget)
{
    const QPalette palette = widget ? widget->palette() : QPalette();
    DesignColors colors;
    colors.background = palette.color(QPalette::Window);
    colors.surface = palette.color(QPalette::Base);
    colors.card = palette.color(QPalette::AlternateBase);
    colors.primary = palette.color(QPalette::Highlight);
    colors.onPrimary = palette.color(QPalette::HighlightedText);
    colors.onSurface = palette.color(QPalette::WindowText);
    colors.outlineVariant = palette.color(QPalette::Mid);
    colors.error = theme::visualColorsOf(widget).danger.toQColor();
    if (const theme::AppTheme *applied = theme::currentAppTheme()) {
        colors.onSurfaceVariant = applied->schemeColor(&theme::MaterialColorScheme::onSurfaceVariant).toQColor();
        colors.cardBorder = applied->cardBorder.toQColor();
    } else {
        colors.onSurfaceVariant = palette.color(QPalette::PlaceholderText);
        colors.cardBorder = colors.outlineVariant;
    }
    return colors;
}

QColor withOpacity(QColor color, qreal opacity)
{
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

QColor compositeOver(const QColor &top, const QColor &bottom)
{
    const float a = top.alphaF();
    auto mix = [a](float t, float b) { return t * a + b * (1.0F - a); };
    return QColor::fromRgbF(mix(top.redF(), bottom.redF()), mix(top.greenF(), bottom.greenF()),
                            mix(top.blueF(), bottom.blueF()), 1.0F);
}

} // namespace korvik::design
