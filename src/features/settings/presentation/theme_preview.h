#pragma once

#include "app/theme/appearance_settings.h"

#include <QWidget>

namespace korvik::settings {

// A small picture of the theme a brightness would get from the settings: the navigation bar
// with its gradient, the page background, a card with text, and the filled, outlined and
// "add" buttons, painted from the same theme the application would build.
class ThemePreview : public QWidget
{
    Q_OBJECT

public:
    explicit ThemePreview(QWidget *parent = nullptr);

    void setTheme(const theme::AppearanceSettings &settings, theme::Brightness brightness);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    theme::AppearanceSettings m_settings;
    theme::Brightness m_brightness = theme::Brightness::Light;
};

} // namespace korvik::settings
