#include "app/theme/appearance_controller.h"

#include "app/theme/string_preferences.h"

#include <QLoggingCategory>
#include <QPointer>

namespace korvik::theme {

namespace {
Q_LOGGING_CATEGORY(lc, "korvik.theme.appearance")
}

AppearanceController::AppearanceController(StringPreferences &preferences, QObject *parent)
    : QObject(parent), m_preferences(preferences)
{
}

QCoro::Task<> AppearanceController::load()
{
    QPointer<AppearanceController> self(this);
    std::optional<QString> stored;
    try {
        stored = co_await m_preferences.getString(AppearanceSettings::preferencesKey);
    } catch (...) {
        if (self) {
            qCWarning(lc) << "appearance settings could not be read; showing the defaults";
            m_state = State::Failed;
            Q_EMIT changed();
        }
        throw;
    }
    if (!self)
        co_return;
    m_state = State::Ready;
    publish(AppearanceSettings::decode(stored));
}

QCoro::Task<> AppearanceController::save(AppearanceSettings settings)
{
    QPointer<AppearanceController> self(this);
    co_await m_preferences.setString(AppearanceSettings::preferencesKey, settings.encode());
    if (!self)
        co_return;
    m_state = State::Ready;
    publish(settings);
}

void AppearanceController::publish(const AppearanceSettings &settings)
{
    m_value = settings;
    Q_EMIT changed();
}

} // namespace korvik::theme
