#pragma once

#include <QColor>

#include <functional>

class QWidget;

namespace korvik::design {

// The theme colours the kit paints with. Every component reads them here, at paint time,
// so the kit follows whatever theme the application has applied and changes with it.
struct DesignColors
{
    QColor background;
    QColor surface;
    QColor card;
    QColor cardBorder;
    QColor primary;
    QColor onPrimary;
    QColor onSurface;
    QColor onSurfaceVariant;
    QColor outlineVariant;
    QColor error;

    // The colours in effect for `widget`: the applied theme's, as its palette carries them.
    static DesignColors of(const QWidget *widget);
};

// Picks a colour from the theme at paint time, so a themed widget follows theme changes.
using DesignInk = std::function<QColor(const DesignColors &colors)>;

// `color` with its alpha multiplied by `opacity`.
QColor withOpacity(QColor color, qreal opacity);

// `top` painted over the opaque `bottom` (standard "over" compositing); the result is opaque.
QColor compositeOver(const QColor &top, const QColor &bottom);

} // namespace korvik::design
