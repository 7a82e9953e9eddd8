/*
 * Checks how the settings, bank account and SEF providers behave in a workspace container whose
 * database is a temporary file and whose credential and preference stores are in memory. The
 * Workspace helper builds that container; tests then seed the database or the stores and read
 * providers through future(). Settings need an invalidation after a save, while bank accounts
 * arrive through a listener. The SEF tests depend on the key prefix, which is built from the
 * account configuration, the workspace user and the agency id, so seeded entries must use exactly
 * that prefix.
 */
#include "../../features/settings/settings_test_support.h"
#include "app/providers/provider_container.h"
#include "app/services/providers.h"
#include "app/theme/providers/appearance_providers.h"
#include "core/database/app_database.h"
#include "core/database/rows/bank_account.h"
#include "core/errors/errors.h"
#include "core/platform/keychain_credential_store.h"
#include "core/platform/memory_credential_store.h"
#include "core/platform/memory_preferences_store.h"
#include "features/account/application/account_providers.h"
#include "features/settings/data/bank_account_repository.h"
#include "features/settings/data/invoice_settings_repository.h"
#include "features/settings/data/sef_agency_configuration_repository.h"
#include "task_wait.h"
#include "test_main.h"

#include <QCoro/QCoroFuture>
#include <QTemporaryDir>

using namespace korvik;
using app::providers::ProviderContainer;
using settings::testing::messageOf;
using testsupport::waitForTask;

namespace {

const account::AccountConfig kConfig(QStringLiteral("production"), QStringLiteral("https://project.example.com"),
                                     QStringLiteral("sb_publishable_x"));
const QString kUser = QStringLiteral("00000000-0000-4000-8000-000000000001");
// Tax id and registration number joined by a bar, the same values that addAgency() inserts. The
// two must change together, because the SEF tests store this text as the identity of that agency.
const QString kIdentity = QStringLiteral("100200300|60012345");

// A workspace container as the account side makes it, with the stores in memory.
struct Workspace
{
    // Passing nullopt as workspaceId leaves the binding table out altogether, which is different
    // from a binding with some other id. The default, ws-1, has no "legacy:" prefix.
    explicit Workspace(std::optional<QString> user, std::optional<QString> workspaceId = QStringLiteral("ws-1"))
    {
        // The database is opened first because execute() below writes the binding through it, and
        // the container later receives the same object.
        db = database::AppDatabase::atPath(dir.filePath(QStringLiteral("korvik_app.sqlite")));
        if (workspaceId) {
            execute(QStringLiteral("CREATE TABLE account_workspace_binding (singleton INTEGER PRIMARY KEY, "
                                   "workspace_id TEXT NOT NULL, authority TEXT NOT NULL, user_id TEXT NOT NULL)"));
            execute(QStringLiteral("INSERT INTO account_workspace_binding VALUES (1, ?, 'a', 'u')"), {*workspaceId});
        }
        // Overrides are collected before the container exists and moved into its constructor, so
        // no provider can be read with its ordinary value first.
        std::vector<app::providers::Override> overrides;
        overrides.push_back(app::appDatabaseProvider.overrideWithValue(db));
        overrides.push_back(account::workspaceUserProvider.overrideWithValue(user));
        overrides.push_back(account::accountConfigProvider.overrideWithValue(kConfig));
        overrides.push_back(app::credentialStoreProvider.overrideWithValue(credentials));
        // The member keeps the concrete memory type so that tests can seed it; the override is
        // given a pointer to the interface.
        overrides.push_back(theme::appearancePreferencesProvider.overrideWithValue(
            std::shared_ptr<platform::PreferencesStore>(preferences)));
        container = std::make_unique<ProviderContainer>(std::move(overrides));
    }

    // Statement and parameters are copied into the work, and the call waits for its end, so seeded
    // rows are present when it returns.
    void execute(const QString &sql, const QList<database::SqlValue> &params = {})
    {
        auto work = [sql, params](database::Session &s) { return s.execute(sql, params); };
        waitForTask(settings::testing::awaited(db->run(std::move(work))));
    }

    void addAgency()
    {
        // The first row of an empty table gets id 1, which is the number in the "_sef_agency_1"
        // keys.
        execute(QStringLiteral("INSERT INTO companies (tax_id, registration_number) VALUES ('100200300', '60012345')"));
    }

    template <typename T> T future(const app::providers::FutureProvider<T> &provider)
    {
        return waitForTask(container->future(provider));
    }

    // Members are destroyed in reverse order: the container goes first, then the stores and this
    // database pointer, and the directory last, so the file's folder outlasts them. Keep dir at
    // the top and container at the bottom.
    QTemporaryDir dir;
    std::shared_ptr<database::AppDatabase> db;
    std::shared_ptr<platform::MemoryCredentialStore> credentials = std::make_shared<platform::MemoryCredentialStore>();
    std::shared_ptr<platform::MemoryPreferencesStore> preferences =
        std::make_shared<platform::MemoryPreferencesStore>();
    std::unique_ptr<ProviderContainer> container;
};

} // namespace

class SettingsProvidersTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void settingsAreReadAgainAfterASave();
    void bankAccountsFollowEveryWrite();
    void sefKeysAreScopedToTheWorkspaceUser();
    void secretsGoToTheOsKeyring();
    void legacyWorkspaceCopiesConfirmedSettingsOnce();
    void unreadableBindingFailsTheSefProviders();
    void stornoOnSef_data();
    void stornoOnSef();
};

void SettingsProvidersTest::settingsAreReadAgainAfterASave()
{
    Workspace w(kUser);
    // No agency has been added, so setup is not complete, yet the invoice settings still load with
    // a default name.
    QVERIFY(!w.future(app::companySetupProvider));
    const settings::InvoiceSettings before = w.future(app::invoiceSettingsProvider);
    QCOMPARE(before.name, QStringLiteral("Moj korvik"));

    auto repository = w.container->read(app::invoiceSettingsRepositoryProvider);
    // update() takes a function from the current settings to the new ones, so fields not touched
    // here keep their values.
    auto rename = [](settings::InvoiceSettings s) {
        s.name = QStringLiteral("Agencija Sever");
        return s;
    };
    waitForTask(repository->update(rename, DateTime::local(2025, 6, 1)));
    // Until the save's invalidation the providers keep what they computed.
    QCOMPARE(w.future(app::invoiceSettingsProvider).name, QStringLiteral("Moj korvik"));
    app::invalidateAfterSettingsSave(*w.container);
    QCOMPARE(w.future(app::invoiceSettingsProvider).name, QStringLiteral("Agencija Sever"));
    // The save alone turned setup from false to true and gave the workspace its active agency; no
    // company row was inserted by hand.
    QVERIFY(w.future(app::companySetupProvider));
    QCOMPARE(w.future(app::activeAgencyProvider).name, QStringLiteral("Agencija Sever"));
}

void SettingsProvidersTest::bankAccountsFollowEveryWrite()
{
    Workspace w(kUser);
    // Holds only the newest delivered list; earlier ones are overwritten.
    QList<database::BankAccount> latest;
    auto subscription = w.container->listen(
        app::bankAccountsProvider,
        [&latest](const app::providers::AsyncValue<QList<database::BankAccount>> &value) {
            if (value.hasValue())
                latest = value.value();
        },
        true);
    auto repository = w.container->read(app::bankAccountRepositoryProvider);
    waitForTask(repository->add({.label = QStringLiteral("A"), .accountNumber = QStringLiteral("111")}));
    waitForTask(
        repository->add({.label = QStringLiteral("B"), .accountNumber = QStringLiteral("222"), .makeDefault = true}));
    // Waits for the listener without any invalidation. B was added second but is expected first,
    // because it was made the default.
    QTRY_COMPARE(latest.size(), 2);
    QCOMPARE(latest.first().accountNumber, QStringLiteral("222"));
    QVERIFY(latest.first().isDefault);
}

void SettingsProvidersTest::sefKeysAreScopedToTheWorkspaceUser()
{
    Workspace withUser(kUser);
    const auto scoped = withUser.future(app::sefAgencyConfigurationProvider);
    // For agency 1 the prefix is the namespace, a dot, the user id and then "_sef_agency_1".
    QCOMPARE(scoped->scope(), kConfig.keyNamespace() + QLatin1Char('.') + kUser);
    QCOMPARE(scoped->prefixFor(1), kConfig.keyNamespace() + QLatin1Char('.') + kUser + QStringLiteral("_sef_agency_1"));

    // With neither a user nor a binding the prefix has no scope and is just "sef_agency_1".
    Workspace withoutUser(std::nullopt, std::nullopt);
    QCOMPARE(withoutUser.future(app::sefAgencyConfigurationProvider)->prefixFor(1), QStringLiteral("sef_agency_1"));
}

void SettingsProvidersTest::secretsGoToTheOsKeyring()
{
    // The program's own container (no override) gets the OS credential store.
    ProviderContainer plain;
    const auto store = plain.read(app::credentialStoreProvider);
    // Only the type of the store is checked; the test writes no secret to it.
    QVERIFY(dynamic_cast<platform::KeychainCredentialStore *>(store.get()));
}

void SettingsProvidersTest::legacyWorkspaceCopiesConfirmedSettingsOnce()
{
    // Both passes seed the same unscoped entries; only the workspace id differs. The "legacy:" id
    // must take them over, while ws-2 must ignore them and end up disabled and without a key.
    for (const QString &workspaceId : {QStringLiteral("legacy:documents/korvik_app.sqlite"), QStringLiteral("ws-2")}) {
        Workspace w(kUser, workspaceId);
        w.addAgency();
        w.preferences->setString(QStringLiteral("sef_agency_1_identity"), kIdentity);
        w.preferences->setBool(QStringLiteral("sef_agency_1_enabled"), true);
        waitForTask(w.credentials->write(QStringLiteral("sef_agency_1_demo_api_key"), QStringLiteral("legacy-key")));

        // Everything is seeded before this first read, since reading the active configuration is
        // what brings the copy about.
        const settings::SefAgencyConfiguration active = w.future(app::sefActiveConfigurationProvider);
        const bool legacy = workspaceId.startsWith(QLatin1String("legacy:"));
        QCOMPARE(active.hasUsableApiKey, legacy);
        QCOMPARE(active.enabled, legacy);
        const QString scopedKey =
            kConfig.keyNamespace() + QLatin1Char('.') + kUser + QStringLiteral("_sef_agency_1_demo_api_key");
        // Looks into the store itself: the key must have been written under the user's scoped
        // name, not merely found under the old one.
        QCOMPARE(w.credentials->entries().contains(scopedKey), legacy);
    }
}

void SettingsProvidersTest::unreadableBindingFailsTheSefProviders()
{
    // A user without a binding table is an error, unlike the case with neither, which falls back
    // to unscoped keys.
    Workspace w(kUser, std::nullopt);
    w.addAgency();
    const QString text = QStringLiteral("Veza radnog prostora sa nalogom nije jednoznačna.");
    QCOMPARE(messageOf([&] { w.future(app::sefAgencyConfigurationProvider); }), text);
    // The active configuration fails with the same text, so the binding error reaches callers
    // unchanged.
    QCOMPARE(messageOf([&] { w.future(app::sefActiveConfigurationProvider); }), text);
}

void SettingsProvidersTest::stornoOnSef_data()
{
    QTest::addColumn<qint64>("companyId");
    QTest::addColumn<QString>("environment");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("verified");
    QTest::addColumn<bool>("allowed");

    // Agency 1 is fully set up in this row, but company 9 is asked about, so its settings must not
    // count for another company. QTest turns the plain literals into QString to fit the column.
    QTest::newRow("no such company") << qint64(9) << "demo" << true << true << false;
    // Demo needs no verification, only the switch and a key; the two production rows differ in
    // verification alone and give opposite results.
    QTest::newRow("demo with a usable key, unverified") << qint64(1) << "demo" << true << false << true;
    QTest::newRow("demo switched off") << qint64(1) << "demo" << false << true << false;
    QTest::newRow("production unverified") << qint64(1) << "production" << true << false << false;
    QTest::newRow("production verified") << qint64(1) << "production" << true << true << true;
}

void SettingsProvidersTest::stornoOnSef()
{
    QFETCH(qint64, companyId);
    QFETCH(QString, environment);
    QFETCH(bool, enabled);
    QFETCH(bool, verified);
    QFETCH(bool, allowed);
    Workspace w(kUser);
    w.addAgency();
    // Must equal prefixFor(1) for this user, because the entries are written past the repository,
    // straight into the stores.
    const QString prefix = kConfig.keyNamespace() + QLatin1Char('.') + kUser + QStringLiteral("_sef_agency_1");
    w.preferences->setString(prefix + "_identity", kIdentity);
    w.preferences->setString(prefix + "_environment", environment);
    w.preferences->setBool(prefix + "_enabled", enabled);
    // The environment is part of the key name, for example "_sef_agency_1_production_api_key", so
    // a key belongs to one environment.
    waitForTask(w.credentials->write(prefix + "_" + environment + "_api_key", QStringLiteral("key-1")));
    // Verification is stored as the agency's identity rather than as a flag; unverified rows leave
    // the entry absent.
    if (verified)
        waitForTask(w.credentials->write(prefix + "_" + environment + "_verified", kIdentity));
    QCOMPARE(w.future(app::sefStornoEnabledProvider(companyId)), allowed);
}

KORVIK_TEST_GUILESS_MAIN(SettingsProvidersTest)
#include "settings_providers_test.moc"
