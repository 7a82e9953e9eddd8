#pragma once

#include "app/theme/app_theme.h"

#include <QObject>

class QApplication;
class QWidget;

namespace korvik::theme {

class AppearanceController;
class SystemColorScheme;

// Puts a theme on the application: palette, style sheet, font and the visual colours that
// visualColorsOf() hands to screens.
void applyAppTheme(QApplication &app, const AppTheme &theme);

// The theme last applied to the application, or null before the first one.
const AppTheme *currentAppTheme();

// The visual colours for a widget: those of the nearest ancestor that carries its own (a
// theme preview), else the application's, else ones derived from the widget's palette.
AppVisualColors visualColorsOf(const QWidget *widget);
// Gives a subtree its own visual colours (the theme preview of the settings page).
void setVisualColors(QWidget *widget, const AppVisualColors &colors);

// Keeps the application's theme in step with the appearance settings and, in mode
// "system", with the desktop's light or dark preference. Both themes are rebuilt whenever
// the settings change; only the one the mode selects is applied.
class AppThemeApplier : public QObject
{
    Q_OBJECT

public:
    AppThemeApplier(QApplication &app, AppearanceController &appearance, SystemColorScheme &system,
                    QObject *parent = nullptr);

    const AppTheme &lightTheme() const { return m_light; }
    const AppTheme &darkTheme() const { return m_dark; }
    Brightness brightness() const;

private:
    void rebuild();
    void apply();

    QApplication &m_app;
    AppearanceController &m_appearance;
    SystemColorScheme &m_system;
    AppTheme m_light;
    AppTheme m_dark;
};

} // namespace korvik::theme
