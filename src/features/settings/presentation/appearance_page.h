#pragma once

#include "app/theme/appearance_settings.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QMap>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QSlider;

namespace korvik::design {
class TrevaloSegmentedControl;
}

namespace korvik::theme {
class AppearanceController;
}

namespace korvik::settings {

class ThemePreview;

// The application's appearance: the mode, the accent, and for the light and the dark theme
// the colours of the palette roles and the strength of the navigation gradient, with a
// preview of the theme being edited. Every choice is saved at once through the appearance
// controller, so the whole program changes with it; a failed save keeps what was shown.
class AppearancePage : public QWidget
{
    Q_OBJECT

public:
    // Asks the user for a colour; absent when they cancelled. Tests give their own.
    using ColorChooser = std::function<QCoro::Task<std::optional<QColor>>(QWidget *parent, QColor initial)>;

    static QString failureText();

    explicit AppearancePage(ColorChooser chooser = {}, QWidget *parent = nullptr);

    // The brightness whose palette the colour rows edit.
    theme::Brightness editedBrightness() const { return m_brightness; }
    void editBrightness(theme::Brightness brightness);
    QComboBox *roleBox(theme::PaletteRole role) const { return m_roleBoxes.value(role); }
    QSlider *gradientSlider() const { return m_gradient; }
    ThemePreview *preview() const { return m_preview; }

    // Each saves at once; false when the save failed (a notice says so).
    bool chooseMode(theme::ThemeMode mode);
    bool chooseAccent(theme::AppAccent accent);
    bool setRoleColor(theme::PaletteRole role, const std::optional<theme::Color> &color);
    bool setGradient(double strength);
    QCoro::Task<> chooseCustomColor(theme::PaletteRole role);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildModeCard();
    QWidget *buildAccentCard();
    QWidget *buildPaletteCard();
    bool save(const theme::AppearanceSettings &settings);
    theme::AppearanceSettings current() const;
    void refresh();

    ColorChooser m_chooser;
    std::shared_ptr<theme::AppearanceController> m_controller;
    theme::Brightness m_brightness = theme::Brightness::Light;
    bool m_refreshing = false;

    design::TrevaloSegmentedControl *m_mode = nullptr;
    design::TrevaloSegmentedControl *m_accent = nullptr;
    design::TrevaloSegmentedControl *m_edited = nullptr;
    QMap<theme::PaletteRole, QComboBox *> m_roleBoxes;
    QSlider *m_gradient = nullptr;
    QLabel *m_gradientLabel = nullptr;
    ThemePreview *m_preview = nullptr;
};

} // namespace korvik::settings
