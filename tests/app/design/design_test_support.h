#pragma once

#include <QColor>
#include <QString>

class QWidget;

namespace korvik::design::testing {

// The application's default light or dark theme (accent blue, no overrides), applied the
// way the program applies it.
void applySampleTheme(bool dark);

// The primary and error colours of that theme.
QColor samplePrimary(bool dark);
QColor sampleError(bool dark);

// Shows `content` in a top-level window `width` wide and lays it out. With `fill` the content
// takes the whole window height; otherwise it takes the height it asks for at that width.
QWidget *showInWindow(QWidget *content, int width, int height = 900, bool fill = false);

// Runs pending layout and paint work.
void settle(QWidget *window);

// build/<preset>/screenshots, made when missing: where screenshot tests write their images.
QString screenshotFolder();

// Loads the Roboto faces copied into the build's data folder and makes Roboto the font.
void useBundledFont();

} // namespace korvik::design::testing
