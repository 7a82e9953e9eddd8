#pragma once

// Small pieces shared by the account screens.

#include <QString>

class QLabel;
class QPushButton;
class QWidget;

namespace korvik::account::detail {

// "filled" (the default), "outlined" or "text", as the theme's style sheet knows them.
QPushButton *button(const QString &text, const QString &objectName, const QString &variant = QString());
// A label in one of the theme's text styles ("titleLarge", "bodyMedium"), word-wrapped.
QLabel *styledLabel(const QString &text, const QString &objectName, const QString &textStyle);
// Gives `widget` the keyboard focus once it is on screen (a view made while its parent is
// already shown appears only on a later turn, and focus given before is lost).
void focusWhenShown(QWidget *widget);
// A page with a centred indeterminate progress bar.
QWidget *progressPage();

} // namespace korvik::account::detail

namespace korvik::account::detail {

// A page of the account screens: the detail header with `title` over a scrolling body that
// holds `content` centred, at most `maxWidth` wide.
QWidget *accountPage(QWidget *page, const QString &title, QWidget *content, int maxWidth = 480);

} // namespace korvik::account::detail
