/*
 * Moves the appearance between the preferences store and its listeners. load and save both end in
 * publish, which stores the value before emitting changed, so a slot that reads value() sees the
 * new one.
 */
#include "app/theme/appearance_controller.h"

#include "core/platform/preferences_store.h"

#include <QLoggingCategory>

namespace korvik::theme {

namespace {
Q_LOGGING_CATEGORY(lc, "korvik.theme.appearance")
}

AppearanceController::AppearanceController(platform::PreferencesStore &preferences, QObject *parent)
    : QObject(parent), m_preferences(preferences)
{
}

// m_owned is declared before m_preferences and so is initialised first; the reference needs that
// order. The pointer must not be null.
AppearanceController::AppearanceController(std::shared_ptr<platform::PreferencesStore> preferences, QObject *parent)
    : QObject(parent), m_owned(std::move(preferences)), m_preferences(*m_owned)
{
}

void AppearanceController::load()
{
    std::optional<QString> stored;
    try {
        stored = m_preferences.getString(AppearanceSettings::preferencesKey);
    } catch (...) {
        qCWarning(lc) << "appearance settings could not be read; showing the defaults";
        m_state = State::Failed;
        // Listeners learn of the failed state before the exception reaches the caller.
        Q_EMIT changed();
        throw;
    }
    m_state = State::Ready;
    publish(AppearanceSettings::decode(stored));
}

void AppearanceController::save(const AppearanceSettings &settings)
{
    // If this throws, state and value stay untouched and nothing is emitted.
    m_preferences.setString(AppearanceSettings::preferencesKey, settings.encode());
    m_state = State::Ready;
    publish(settings);
}

void AppearanceController::publish(const AppearanceSettings &settings)
{
    m_value = settings;
    Q_EMIT changed();
}

} // namespace korvik::theme
