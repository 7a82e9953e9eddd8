/*
 * Applies a pixel size and a weight to a copy of a base font, so the family and other traits such
 * as italics carry over. The style overload looks up the two values and passes them to the
 * explicit one.
 */
#include "app/design/design_typography.h"

namespace korvik::design {

QFont designFont(const QFont &base, int pixelSize, QFont::Weight weight)
{
    QFont font = base;
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    // Clears any letter spacing the base font brought along.
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    return font;
}

QFont designFont(TextStyle style, const QFont &base)
{
    switch (style) {
    case TextStyle::HeadlineSmall:
        return designFont(base, 24, QFont::Bold);
    case TextStyle::TitleLarge:
        return designFont(base, 22, QFont::Bold);
    case TextStyle::TitleMedium:
        return designFont(base, 16, QFont::DemiBold);
    case TextStyle::TitleSmall:
        return designFont(base, 14, QFont::Medium);
    case TextStyle::BodyLarge:
        return designFont(base, 16, QFont::Normal);
    case TextStyle::BodyMedium:
        return designFont(base, 14, QFont::Normal);
    case TextStyle::BodySmall:
        return designFont(base, 12, QFont::Normal);
    case TextStyle::LabelMedium:
        return designFont(base, 12, QFont::Medium);
    case TextStyle::LabelSmall:
        return designFont(base, 11, QFont::Medium);
    }
    // Reached only by a value outside the enumeration; the base font then comes back unchanged.
    return base;
}

} // namespace korvik::design
