#pragma once

#include <QFont>

namespace korvik::design {

// The theme's text styles, by the names the screens use.
enum class TextStyle {
    HeadlineSmall,
    TitleLarge,
    TitleMedium,
    TitleSmall,
    BodyLarge,
    BodyMedium,
    BodySmall,
    LabelMedium,
    LabelSmall,
};

// `base` (the widget's font, which carries the application's family) in the given style.
QFont designFont(TextStyle style, const QFont &base);

// `base` at an explicit pixel size and weight, for the few places the kit fixes both.
QFont designFont(const QFont &base, int pixelSize, QFont::Weight weight);

} // namespace korvik::design
