#include "core/platform/memory_credential_store.h"
#include "core/platform/memory_preferences_store.h"
#include "features/settings/application/sef_agency_demo_api_key_provider.h"
#include "features/settings/data/sef_agency_configuration_repository.h"
#include "features/settings/data/sef_platform_secret_store.h"
#include "task_wait.h"
#include "test_main.h"

using korvik::database::Company;
using korvik::platform::CredentialStore;
using korvik::platform::MemoryCredentialStore;
using korvik::platform::MemoryPreferencesStore;
using korvik::sef::SefEnvironment;
using korvik::settings::SefAgencyConfigurationRepository;
using korvik::settings::SefAgencyDemoApiKeyProvider;
using korvik::settings::SefPlatformSecretStore;
using korvik::testsupport::waitForTask;

namespace {

const QString kIdentity = QStringLiteral("100200300|60012345");

Company agency()
{
    Company company;
    company.id = 3;
    company.taxId = QStringLiteral("100200300");
    company.registrationNumber = QStringLiteral("60012345");
    return company;
}

// Counts the reads of the API key and hands out another key from the second read on.
class SecondReadStore final : public CredentialStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        std::optional<QString> value = co_await inner.read(key);
        if (changeOnSecondRead && key.endsWith(QLatin1String("_api_key")) && ++keyReads >= 2)
            value = QStringLiteral("replaced-key");
        co_return value;
    }
    QCoro::Task<> write(QString key, QString value) override { return inner.write(std::move(key), std::move(value)); }
    QCoro::Task<> remove(QString key) override { return inner.remove(std::move(key)); }

    MemoryCredentialStore inner;
    bool changeOnSecondRead = false;
    int keyReads = 0;
};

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
    QTest::addColumn<SefEnvironment>("configured");
    QTest::addColumn<SefEnvironment>("expected");
    QTest::addColumn<bool>("strict");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("verified");
    QTest::addColumn<bool>("changeOnSecondRead");
    QTest::addColumn<QString>("key");

    const auto demo = SefEnvironment::demo;
    const auto production = SefEnvironment::production;
    QTest::newRow("lenient, same environment") << demo << demo << false << false << false << false << "stored-key";
    QTest::newRow("lenient, another environment") << demo << production << false << true << true << false << "";
    QTest::newRow("strict demo, enabled") << demo << demo << true << true << false << false << "stored-key";
    QTest::newRow("strict demo, disabled") << demo << demo << true << false << false << false << "";
    QTest::newRow("strict production, verified")
        << production << production << true << true << true << false << "stored-key";
    QTest::newRow("strict production, not verified")
        << production << production << true << true << false << false << "";
    QTest::newRow("strict, key changed between reads") << demo << demo << true << true << false << true << "";
    QTest::newRow("lenient reads once") << demo << demo << false << false << false << true << "stored-key";
}

void SefAgencyDemoApiKeyProviderTest::readApiKey()
{
    QFETCH(SefEnvironment, configured);
    QFETCH(SefEnvironment, expected);
    QFETCH(bool, strict);
    QFETCH(bool, enabled);
    QFETCH(bool, verified);
    QFETCH(bool, changeOnSecondRead);
    QFETCH(QString, key);

    auto store = std::make_shared<SecondReadStore>();
    auto preferences = std::make_shared<MemoryPreferencesStore>();
    auto repository = std::make_shared<SefAgencyConfigurationRepository>(
        std::make_shared<SefPlatformSecretStore>(store), preferences, true, QString());
    const QString environment = korvik::sef::sefEnvironmentName(configured);
    preferences->setString("sef_agency_3_environment", environment);
    preferences->setString("sef_agency_3_identity", kIdentity);
    preferences->setBool("sef_agency_3_enabled", enabled);
    waitForTask(store->inner.write("sef_agency_3_" + environment + "_api_key", QStringLiteral("stored-key")));
    if (verified)
        waitForTask(store->inner.write("sef_agency_3_" + environment + "_verified", kIdentity));
    store->changeOnSecondRead = changeOnSecondRead;

    const SefAgencyDemoApiKeyProvider provider(repository, agency(), expected, strict);
    QCOMPARE(waitForTask(provider.readApiKey()), key);
}

KORVIK_TEST_GUILESS_MAIN(SefAgencyDemoApiKeyProviderTest)
#include "sef_agency_demo_api_key_provider_test.moc"
