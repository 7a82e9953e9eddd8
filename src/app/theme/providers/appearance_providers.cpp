/*
 * Defines how the preferences store and the appearance controller are created. The controller's
 * factory obtains the store through its provider and calls load() before it returns the
 * controller.
 */
#include "app/theme/providers/appearance_providers.h"

#include "app/theme/appearance_controller.h"
#include "core/platform/settings_preferences_store.h"

#include <QLoggingCategory>

namespace korvik::theme {

namespace {
Q_LOGGING_CATEGORY(lc, "korvik.theme.providers")
}

using app::providers::Provider;
using app::providers::Ref;

const Provider<std::shared_ptr<platform::PreferencesStore>> appearancePreferencesProvider{
    QStringLiteral("appearancePreferencesProvider"), [](Ref &) -> std::shared_ptr<platform::PreferencesStore> {
        return std::make_shared<platform::SettingsPreferencesStore>();
    }};

const Provider<std::shared_ptr<AppearanceController>> appearanceProvider{
    QStringLiteral("appearanceProvider"), [](Ref &ref) {
        auto controller = std::make_shared<AppearanceController>(ref.watch(appearancePreferencesProvider));
        // Catching here lets the factory return a usable controller even when loading throws.
        try {
            controller->load();
        } catch (...) {
            // Readers use the default settings after a failed load; the controller says so.
            qCWarning(lc) << "appearance load failed; defaults are shown";
        }
        return controller;
    }};

} // namespace korvik::theme
