#include "core/database/rows/company.h"
#include "core/platform/keychain_credential_store.h"
#include "core/platform/memory_preferences_store.h"
#include "features/settings/data/sef_agency_configuration_repository.h"
#include "features/settings/data/sef_platform_secret_store.h"
#include "task_wait.h"
#include "test_main.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

using korvik::testsupport::waitForTask;

namespace {

// Set in the copy of this test that runs inside the private session bus.
constexpr char kInsideVariable[] = "KORVIK_TEST_INSIDE_SECRET_SERVICE";
// Set by scripts/with-secret-service; the test main resets DBUS_SESSION_BUS_ADDRESS itself.
constexpr char kBusVariable[] = "KORVIK_PRIVATE_BUS_ADDRESS";
constexpr int kNoSecretService = 77;

} // namespace

// The real OS keyring path: QtKeychain, libsecret and the Secret Service of a gnome-keyring
// that scripts/with-secret-service starts on a session bus of its own (dbus-run-session), with
// its keyring in the test's temporary home. The user's own bus and keyring are never touched.
class SefSecretServiceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void storesReadsAndDeletesAKey();

private:
    void roundTrip();
};

void SefSecretServiceTest::storesReadsAndDeletesAKey()
{
    if (qEnvironmentVariableIsSet(kInsideVariable)) {
        roundTrip();
        return;
    }
    const QString script =
        QDir::cleanPath(korvik::testsupport::fixturePath(QStringLiteral("../../scripts/with-secret-service")));
    QVERIFY2(QFileInfo::exists(script), qPrintable(script));

    QProcess inside;
    inside.setProcessChannelMode(QProcess::ForwardedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kInsideVariable), QStringLiteral("1"));
    inside.setProcessEnvironment(environment);
    inside.start(QStringLiteral("bash"),
                 {script, QCoreApplication::applicationFilePath(), QStringLiteral("storesReadsAndDeletesAKey")});
    QVERIFY2(inside.waitForStarted(), "bash did not start");
    QVERIFY2(inside.waitForFinished(90'000), "the round trip inside the private session bus did not end");
    if (inside.exitStatus() == QProcess::NormalExit && inside.exitCode() == kNoSecretService)
        QSKIP("no Secret Service can start here: scripts/with-secret-service needs dbus-run-session and "
              "gnome-keyring-daemon (scripts/install-deps installs both) and said why above");
    QCOMPARE(inside.exitStatus(), QProcess::NormalExit);
    QCOMPARE(inside.exitCode(), 0);
}

void SefSecretServiceTest::roundTrip()
{
    // The test main pointed the bus at nothing; this copy runs on the private bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", qgetenv(kBusVariable));

    auto keychain = std::make_shared<korvik::platform::KeychainCredentialStore>(QStringLiteral("korvik-test"));
    auto preferences = std::make_shared<korvik::platform::MemoryPreferencesStore>();
    korvik::settings::SefAgencyConfigurationRepository repository(
        std::make_shared<korvik::settings::SefPlatformSecretStore>(keychain), preferences, true,
        QStringLiteral("trevapp.account.production.test.user"));
    korvik::database::Company company;
    company.id = 1;
    company.taxId = QStringLiteral("100200300");
    company.registrationNumber = QStringLiteral("60012345");
    const QString key = QStringLiteral("sef-key-") + QString::number(QCoreApplication::applicationPid());
    const QString entry = repository.prefixFor(company.id) + QStringLiteral("_demo_api_key");

    waitForTask(repository.saveApiKey(company, key));
    QCOMPARE(waitForTask(keychain->read(entry)), std::optional(key));
    const auto configuration = waitForTask(repository.read(company));
    QVERIFY(configuration.hasUsableApiKey);
    QCOMPARE(configuration.apiKeyLength, key.size());
    QCOMPARE(waitForTask(repository.readApiKey(company)), std::optional(key));

    waitForTask(repository.deleteApiKey(company));
    QCOMPARE(waitForTask(keychain->read(entry)), std::nullopt);
    QVERIFY(!waitForTask(repository.read(company)).hasUsableApiKey);
}

KORVIK_TEST_GUILESS_MAIN(SefSecretServiceTest)
#include "sef_secret_service_test.moc"
