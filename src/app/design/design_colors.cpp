#include "app/design/design_colors.h"

#include <QCoreApplication>
#include <QPalette>
#include <QVariant>
#include <QWidget>

namespace korvik::design {

namespace {

QColor applicationColor(const char *property, const QColor &fallback)
{
    const QVariant value = QCoreApplication::instance() ? QCoreApplication::instance()->property(property) : QVariant();
    const QColor color = value.value<QColor>();
    return color.isValid() ? color : fallback;
}

} // namespace

// The theme turns its colour scheme into the application palette; this is the one place
// that maps palette roles back to the scheme roles the kit names.
DesignColors DesignColors::of(const QWidget *widget)
{
    const QPalette palette = widget ? widget->palette() : QPalette();
    DesignColors colors;
    colors.background = palette.color(QPalette::Window);
    colors.surface = palette.color(QPalette::Base);
    colors.card = applicationColor(cardColorProperty, colors.surface);
    colors.primary = palette.color(QPalette::Highlight);
    colors.onPrimary = palette.color(QPalette::HighlightedText);
    colors.onSurface = palette.color(QPalette::WindowText);
    colors.onSurfaceVariant = palette.color(QPalette::PlaceholderText);
    colors.outlineVariant = palette.color(QPalette::Midlight);
    colors.cardBorder = applicationColor(cardBorderColorProperty, colors.outlineVariant);
    colors.error = applicationColor(errorColorProperty, QColor(0xFFC53030));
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
