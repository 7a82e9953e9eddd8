/*
 * Checks which key readApiKey hands back for a given mix of stored environment, wanted
 * environment, strict flag and agency state. Each row first seeds a preferences store and a
 * credential store held in memory. A read hook is then set that can swap the key from its second
 * read on, and the provider is built last, over a repository that uses both stores. The row's
 * expected key is compared with what the awaited read returns.
 */
#include "../settings_test_support.h"
#include "core/platform/memory_credential_store.h"
#include "core/platform/memory_preferences_store.h"
#include "features/settings/application/sef_agency_demo_api_key_provider.h"
#include "features/settings/data/sef_agency_configuration_repository.h"
#include "features/settings/data/sef_platform_secret_store.h"
#include "task_wait.h"
#include "test_main.h"

using korvik::database::Company;
using korvik::invoices::SefEnvironment;
using korvik::platform::CredentialStore;
using korvik::platform::MemoryCredentialStore;
using korvik::platform::MemoryPreferencesStore;
using korvik::settings::SefAgencyConfigurationRepository;
using korvik::settings::SefAgencyDemoApiKeyProvider;
using korvik::settings::SefPlatformSecretStore;
using korvik::settings::testing::HookedCredentialStore;
using korvik::testsupport::waitForTask;

namespace {

// The tax and registration numbers of agency(), joined by a bar. The same text is stored as the
// identity preference and as the verified mark, so it must change together with agency().
const QString kIdentity = QStringLiteral("100200300|60012345");

Company agency()
{
    // Id 3 is also the number inside the "sef_agency_3_" entry names that readApiKey() seeds.
    Company company;
    company.id = 3;
    company.taxId = QStringLiteral("100200300");
    company.registrationNumber = QStringLiteral("60012345");
    return company;
}

} // namespace

class SefAgencyDemoApiKeyProviderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readApiKey_data();
    void readApiKey();
};

void SefAgencyDemoApiKeyProviderTest::readApiKey_data()
{
    QTest::addColumn<SefEnvironment::Value>("configured");
    QTest::addColumn<SefEnvironment::Value>("expected");
    QTest::addColumn<bool>("strict");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("verified");
    QTest::addColumn<bool>("changeOnSecondRead");
    QTest::addColumn<QString>("key");

    const auto demo = SefEnvironment::demo;
    const auto production = SefEnvironment::production;
    // Enabled and verified are both off here, so a lenient read needs neither of them once the
    // environments match.
    QTest::newRow("lenient, same environment") << demo << demo << false << false << false << false << "stored-key";
    // Both flags are on, which leaves the environment as the one thing that can change the result.
    QTest::newRow("lenient, another environment") << demo << production << false << true << true << false << "";
    // Verified is off and the key still comes back: a strict demo read asks for enabled, while the
    // production rows below need the verified mark too.
    QTest::newRow("strict demo, enabled") << demo << demo << true << true << false << false << "stored-key";
    QTest::newRow("strict demo, disabled") << demo << demo << true << false << false << false << "";
    QTest::newRow("strict production, verified")
        << production << production << true << true << true << false << "stored-key";
    QTest::newRow("strict production, not verified")
        << production << production << true << true << false << false << "";
    // Same flags as the enabled demo row; what differs is that the strict read meets stored-key
    // first and replaced-key next.
    QTest::newRow("strict, key changed between reads") << demo << demo << true << true << false << true << "";
    QTest::newRow("lenient reads once") << demo << demo << false << false << false << true << "stored-key";
}

void SefAgencyDemoApiKeyProviderTest::readApiKey()
{
    QFETCH(SefEnvironment::Value, configured);
    QFETCH(SefEnvironment::Value, expected);
    QFETCH(bool, strict);
    QFETCH(bool, enabled);
    QFETCH(bool, verified);
    QFETCH(bool, changeOnSecondRead);
    QFETCH(QString, key);

    // From its second read on, the key is another one: saved between the two reads.
    auto store = std::make_shared<HookedCredentialStore>();
    int keyReads = 0;
    auto preferences = std::make_shared<MemoryPreferencesStore>();
    auto repository = std::make_shared<SefAgencyConfigurationRepository>(
        std::make_shared<SefPlatformSecretStore>(store), preferences, true, QString());
    const QString environment = korvik::invoices::SefEnvironment(configured).name();
    preferences->setString("sef_agency_3_environment", environment);
    preferences->setString("sef_agency_3_identity", kIdentity);
    preferences->setBool("sef_agency_3_enabled", enabled);
    // Seeded through the inner store and before the hook is set, so these writes do not pass
    // through the counting below.
    waitForTask(store->inner.write("sef_agency_3_" + environment + "_api_key", QStringLiteral("stored-key")));
    if (verified)
        waitForTask(store->inner.write("sef_agency_3_" + environment + "_verified", kIdentity));
    // The order of the conditions matters: the counter rises only for entries ending in _api_key.
    // The first such read makes it 1 and passes the stored value on, the second makes it 2 and
    // gives replaced-key.
    store->onRead = [&keyReads, changeOnSecondRead](const QString &entry, std::optional<QString> stored) {
        if (changeOnSecondRead && entry.endsWith(QLatin1String("_api_key")) && ++keyReads >= 2)
            return std::optional<QString>(QStringLiteral("replaced-key"));
        return stored;
    };

    const SefAgencyDemoApiKeyProvider provider(repository, agency(), expected, strict);
    QCOMPARE(waitForTask(provider.readApiKey()), key);
}

KORVIK_TEST_GUILESS_MAIN(SefAgencyDemoApiKeyProviderTest)
#include "sef_agency_demo_api_key_provider_test.moc"
