#pragma once

#include <QPalette>
#include <QString>

namespace korvik::theme {

struct AppTheme;
struct Color;

// The theme in Qt's terms: one application style sheet and the palette under it. Widgets
// choose a variant through dynamic properties the sheet matches on:
//   QPushButton[variant="outlined" | "text" | "add"], QFrame[card="true"],
//   QLineEdit[error="true"] (and the other inputs), QLabel[textStyle="headlineSmall" ...],
//   QWidget[navigationBar="true"] (the bottom navigation bar: its checked QToolButton).
// No other style sheet names a colour: one that must (an ink on a colour the user picked)
// writes it with qssColor.
QString appStyleSheet(const AppTheme &theme);
QPalette appPalette(const AppTheme &theme);

// "#rrggbb" for opaque colours, else "rgba(r, g, b, a)" as style sheets expect.
QString qssColor(const Color &color);

} // namespace korvik::theme
