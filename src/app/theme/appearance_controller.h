#pragma once

#include "app/theme/appearance_settings.h"

#include <QObject>

#include <memory>

namespace korvik::platform {
class PreferencesStore;
}

namespace korvik::theme {

// Holds the current appearance. Loading reads the stored JSON once; save writes first and
// publishes the new value only after the write succeeded, so a failed write leaves the
// shown appearance as it was. While loading, and after a failed load, readers see the
// default settings.
class AppearanceController : public QObject
{
    Q_OBJECT

public:
    enum class State { Loading, Ready, Failed };

    explicit AppearanceController(platform::PreferencesStore &preferences, QObject *parent = nullptr);
    // Keeps the store alive as long as the controller (how the provider builds it).
    explicit AppearanceController(std::shared_ptr<platform::PreferencesStore> preferences, QObject *parent = nullptr);

    State state() const { return m_state; }
    const AppearanceSettings &value() const { return m_value; }

    // Reads "lumeno.appearance.v1" and publishes its decoded value; a failing store leaves
    // the defaults in place and rethrows.
    void load();
    // Throws the store's error when the write fails; the value is then unchanged.
    void save(const AppearanceSettings &settings);

Q_SIGNALS:
    void changed();

private:
    void publish(const AppearanceSettings &settings);

    std::shared_ptr<platform::PreferencesStore> m_owned;
    platform::PreferencesStore &m_preferences;
    State m_state = State::Loading;
    AppearanceSettings m_value;
};

} // namespace korvik::theme
