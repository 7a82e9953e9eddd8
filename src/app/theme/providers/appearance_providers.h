#pragma once

#include "app/providers/provider.h"

#include <memory>

namespace korvik::platform {
class PreferencesStore;
}

namespace korvik::theme {

class AppearanceController;

// The per-user preferences store with default options; also where the onboarding progress
// is kept.
extern const app::providers::Provider<std::shared_ptr<platform::PreferencesStore>> appearancePreferencesProvider;

// The appearance of the container: loaded once from "lumeno.appearance.v1" at first use and
// kept while the container lives (never auto-disposed). A store that cannot be read leaves
// the default settings in place.
extern const app::providers::Provider<std::shared_ptr<AppearanceController>> appearanceProvider;

} // namespace korvik::theme
