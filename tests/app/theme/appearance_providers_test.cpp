/*
 * Checks that separate provider containers given the same preferences store share one stored
 * appearance. Reading the provider yields a controller that has already loaded, and a save through
 * one container is seen by a container built later.
 */
#include "app/providers/provider_container.h"
#include "app/theme/appearance_controller.h"
#include "app/theme/providers/appearance_providers.h"
#include "core/platform/memory_preferences_store.h"
#include "test_main.h"

using namespace korvik::theme;
using korvik::app::providers::ProviderContainer;

class AppearanceProvidersTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyContainerLoadsTheSameKey();
};

void AppearanceProvidersTest::everyContainerLoadsTheSameKey()
{
    auto store = std::make_shared<korvik::platform::MemoryPreferencesStore>();
    store->setString(QStringLiteral("lumeno.appearance.v1"), QStringLiteral(R"({"mode":"dark"})"));
    const std::shared_ptr<korvik::platform::PreferencesStore> shared = store;

    ProviderContainer first({appearancePreferencesProvider.overrideWithValue(shared)});
    const auto controller = first.read(appearanceProvider);
    QCOMPARE(controller->value().mode(), ThemeMode::Dark);
    // Equality here means the same controller object, so all readers within one container share
    // its value and its signals.
    QCOMPARE(first.read(appearanceProvider), controller); // kept, not rebuilt

    controller->save(controller->value().copyWith(ThemeMode::System));
    // Built after the save, so its own controller has to fetch System from the store; the first
    // container's memory plays no part.
    ProviderContainer second({appearancePreferencesProvider.overrideWithValue(shared)});
    QCOMPARE(second.read(appearanceProvider)->value().mode(), ThemeMode::System);
}

KORVIK_TEST_GUILESS_MAIN(AppearanceProvidersTest)
#include "appearance_providers_test.moc"
