/*
 * Tests for SefAgencyConfigurationRepository, run against in-memory stores instead of the
 * system's. Settings such as environment, identity and the enabled flag live in a preferences
 * store, while API keys and verification marks live in a credential store. A test usually seeds
 * one or both stores with raw keys, calls the repository, then checks both the configuration it
 * reads back and the raw entries left behind. The rules under test tie a key to the company's
 * identity, and a production key also to a recorded verification, before SEF can be enabled. The
 * repository's calls are coroutine tasks, so each test waits for one to finish before starting the
 * next.
 */
#include "../settings_test_support.h"
#include "core/errors/errors.h"
#include "core/platform/memory_credential_store.h"
#include "core/platform/memory_preferences_store.h"
#include "features/settings/data/sef_agency_configuration_repository.h"
#include "features/settings/data/sef_platform_secret_store.h"
#include "task_wait.h"
#include "test_main.h"

using korvik::database::Company;
using korvik::invoices::SefEnvironment;
using korvik::platform::CredentialStore;
using korvik::platform::CredentialStoreError;
using korvik::platform::MemoryCredentialStore;
using korvik::platform::MemoryPreferencesStore;
using korvik::settings::SefAgencyConfiguration;
using korvik::settings::SefAgencyConfigurationRepository;
using korvik::settings::SefPlatformSecretStore;
using korvik::testsupport::waitForTask;

namespace {

const QString kScope = QStringLiteral("trevapp.account.production.0123456789abcdef.user-1");
// The 7 is the id set in agency(). Both must change together, because the tests seed and inspect
// raw entries under this prefix.
const QString kPrefix = kScope + QStringLiteral("_sef_agency_7");
// Tax id and registration number joined by a bar, without the spaces that agency() has around the
// tax id: " 100200300 " and "60012345" give "100200300|60012345".
const QString kIdentity = QStringLiteral("100200300|60012345");

// The padded tax id makes every comparison with kIdentity depend on the repository trimming it.
Company agency()
{
    Company company;
    company.id = 7;
    company.taxId = QStringLiteral(" 100200300 ");
    company.registrationNumber = QStringLiteral("60012345");
    return company;
}

using korvik::settings::testing::HookedCredentialStore;
using korvik::settings::testing::messageOf;

// One repository over its own pair of stores. The tests keep access to the same store objects, so
// they can plant entries the repository will find and look at what it wrote.
struct Fixture
{
    // The scope may be empty, which gives keys without an account part. The available flag is
    // handed to the repository and does not change the store itself: the store still accepts
    // direct writes when it is false.
    explicit Fixture(std::shared_ptr<CredentialStore> backing = std::make_shared<MemoryCredentialStore>(),
                     QString scope = kScope, bool available = true)
        : store(std::move(backing)),
          repository(std::make_shared<SefPlatformSecretStore>(store), preferences, available, std::move(scope))
    {
    }

    // The cast is unchecked, so call this only when the fixture was built on a
    // MemoryCredentialStore. The test with the hooked store uses its inner store instead.
    MemoryCredentialStore &memory() { return static_cast<MemoryCredentialStore &>(*store); }
    SefAgencyConfiguration read(const Company &company = agency()) { return waitForTask(repository.read(company)); }
    // Temporaries in the argument, such as the Company from agency(), live until the whole
    // expression ends. Creating the task and waiting for it in one expression therefore keeps them
    // alive while the coroutine runs.
    template <typename T> T wait(QCoro::Task<T> task) { return waitForTask(std::move(task)); }

    // Members are initialised in declaration order, and the repository's constructor is given both
    // preferences and store, so both must stay declared above it.
    std::shared_ptr<MemoryPreferencesStore> preferences = std::make_shared<MemoryPreferencesStore>();
    std::shared_ptr<CredentialStore> store;
    SefAgencyConfigurationRepository repository;
};

} // namespace

// Each test function builds its own Fixture, so no state passes between tests or between data
// rows. Qt Test pairs a function with the one of the same name ending in _data and runs it once
// per row.
class SefAgencyConfigurationRepositoryTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keysBeginWithScopeAndCompany();
    void keyUsability_data();
    void keyUsability();
    void savingAKeyBindsTheIdentityAndClearsTheMark();
    void aKeyOfAnotherIdentityDoesNotCarryOver();
    void verificationIsRecordedOnlyForTheCheckedKey();
    void keyChangedDuringTheCheckLeavesNoMark();
    void verificationRefusals_data();
    void verificationRefusals();
    void enablingAndEnvironmentRules();
    void legacyCopy_data();
    void legacyCopy();
    void storeFailureFailsWithoutFallback();
};

void SefAgencyConfigurationRepositoryTest::keysBeginWithScopeAndCompany()
{
    Fixture scoped;
    QCOMPARE(scoped.repository.prefixFor(7), kPrefix);
    scoped.wait(scoped.repository.saveApiKey(agency(), QStringLiteral("demo-key")));
    // No environment was chosen, so the key is filed under demo. Comparing the whole key list also
    // shows that nothing else reached the credential store.
    QCOMPARE(scoped.memory().entries().keys(), QStringList{kPrefix + "_demo_api_key"});
    QCOMPARE(scoped.preferences->getString(kPrefix + "_identity"), std::optional(kIdentity));

    Fixture unscoped(std::make_shared<MemoryCredentialStore>(), QString());
    QCOMPARE(unscoped.repository.prefixFor(7), QStringLiteral("sef_agency_7"));
    // saveApiKey takes no environment and files the key under the one currently chosen, so
    // production has to be chosen first.
    unscoped.wait(unscoped.repository.chooseEnvironment(agency(), SefEnvironment::production));
    unscoped.wait(unscoped.repository.saveApiKey(agency(), QStringLiteral("prod-key")));
    QCOMPARE(unscoped.memory().entries().keys(), QStringList{"sef_agency_7_production_api_key"});
    QCOMPARE(unscoped.preferences->getString("sef_agency_7_environment"), std::optional<QString>("production"));
}

// A mismatch in identity or unavailable storage hides everything, giving length 0 and disabled. A
// key that is present but malformed keeps its length and the enabled flag, and only loses
// usability.
void SefAgencyConfigurationRepositoryTest::keyUsability_data()
{
    QTest::addColumn<std::optional<QString>>("storedKey");
    QTest::addColumn<QString>("storedIdentity");
    QTest::addColumn<bool>("available");
    QTest::addColumn<bool>("usable");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("enabled");

    QTest::newRow("usable key") << std::optional<QString>("a1b2c3d4") << kIdentity << true << true << 8 << true;
    // The enabled flag is reported as stored even without a key, so callers have to look at
    // hasUsableApiKey as well.
    QTest::newRow("no key") << std::optional<QString>() << kIdentity << true << false << 0 << true;
    QTest::newRow("empty key") << std::optional<QString>("") << kIdentity << true << false << 0 << true;
    // The length counts the stored text untrimmed: four characters and two spaces give 6. Such a
    // value can only be planted directly here, since saveApiKey trims.
    QTest::newRow("surrounding space") << std::optional<QString>(" a1b2 ") << kIdentity << true << false << 6 << true;
    QTest::newRow("inner space") << std::optional<QString>("a1 b2") << kIdentity << true << false << 5 << true;
    QTest::newRow("in quotes") << std::optional<QString>("\"a1b2\"") << kIdentity << true << false << 6 << true;
    QTest::newRow("identity of another company")
        << std::optional<QString>("a1b2c3d4") << "100200300|99999999" << true << false << 0 << false;
    // An empty identity in this column means that no identity preference is written at all.
    QTest::newRow("identity not bound") << std::optional<QString>("a1b2c3d4") << QString() << true << false << 0
                                        << false;
    QTest::newRow("storage unavailable") << std::optional<QString>("a1b2c3d4") << kIdentity << false << false << 0
                                         << false;
}

// Seeds the stores directly instead of calling saveApiKey, which would refuse or trim several of
// these keys.
void SefAgencyConfigurationRepositoryTest::keyUsability()
{
    QFETCH(std::optional<QString>, storedKey);
    QFETCH(QString, storedIdentity);
    QFETCH(bool, available);
    QFETCH(bool, usable);
    QFETCH(int, length);
    QFETCH(bool, enabled);
    Fixture f(std::make_shared<MemoryCredentialStore>(), kScope, available);
    f.preferences->setString(kPrefix + "_environment", QStringLiteral("production"));
    f.preferences->setBool(kPrefix + "_enabled", true);
    if (!storedIdentity.isEmpty())
        f.preferences->setString(kPrefix + "_identity", storedIdentity);
    // The optional keeps two cases apart: no entry at all, and an entry holding an empty string.
    if (storedKey)
        f.wait(f.memory().write(kPrefix + "_production_api_key", *storedKey));
    // The mark holds the identity text, not a flag. It is planted in every row, so verified turns
    // false only through the identity or the availability.
    f.wait(f.memory().write(kPrefix + "_production_verified", kIdentity));

    const SefAgencyConfiguration configuration = f.read();
    QCOMPARE(configuration.environment, SefEnvironment::production);
    QCOMPARE(configuration.hasUsableApiKey, usable);
    QCOMPARE(configuration.apiKeyLength, length);
    QCOMPARE(configuration.enabled, enabled);
    QCOMPARE(configuration.verified, enabled); // the mark counts only for the bound identity
    // An unusable key is withheld, not returned as stored: "a1 b2" is reported with length 5, yet
    // readApiKey gives nothing.
    QCOMPARE(f.wait(f.repository.readApiKey(agency())), usable ? storedKey : std::nullopt);
}

void SefAgencyConfigurationRepositoryTest::savingAKeyBindsTheIdentityAndClearsTheMark()
{
    Fixture f;
    // With both stores empty, reading gives the off state for demo.
    QVERIFY(f.read() == SefAgencyConfiguration::off(SefEnvironment::demo));
    // Plants a mark before any key exists, so its absence further down shows that saving a key
    // removed it.
    f.wait(f.memory().write(kPrefix + "_demo_verified", kIdentity));
    // Trimming leaves "k3y-0001", hence the length of 8 below.
    f.wait(f.repository.saveApiKey(agency(), QStringLiteral("  k3y-0001 \n")));

    const SefAgencyConfiguration configuration = f.read();
    QVERIFY(configuration.hasUsableApiKey);
    QCOMPARE(configuration.apiKeyLength, 8);
    QVERIFY(!configuration.verified);
    QVERIFY(!configuration.enabled);
    QCOMPARE(f.memory().entries().value(kPrefix + "_demo_api_key"), QStringLiteral("k3y-0001"));
    QVERIFY(!f.memory().entries().contains(kPrefix + "_demo_verified"));
    // The key is in the credential store only.
    for (const QString &key : f.preferences->keys())
        QVERIFY(!f.preferences->getString(key)->contains(QStringLiteral("k3y-0001")));

    // Only whitespace is left after trimming to nothing, so this gets the message for a missing
    // key and not the one for a malformed key.
    QCOMPARE(messageOf([&] { f.wait(f.repository.saveApiKey(agency(), QStringLiteral(" \t "))); }),
             QStringLiteral("Unesite SEF API ključ."));
    // Inner spaces and surrounding quotes of either kind are refused, not stripped.
    for (const char *unusable : {"k3y 0002", "\"k3y-0002\"", "'k3y-0002'"})
        QCOMPARE(messageOf([&] { f.wait(f.repository.saveApiKey(agency(), QString::fromLatin1(unusable))); }),
                 QStringLiteral("SEF API ključ ne sme imati razmake ni navodnike oko sebe."));
    // The refused saves must leave the earlier key in place.
    QCOMPARE(f.memory().entries().value(kPrefix + "_demo_api_key"), QStringLiteral("k3y-0001"));

    f.wait(f.repository.deleteApiKey(agency()));
    QVERIFY(f.memory().entries().isEmpty());
    QVERIFY(!f.read().hasUsableApiKey);
}

// The identity is stored once per company, not per environment. If a key saved under the former
// identity stayed behind, binding the new identity would make that old key look valid.
void SefAgencyConfigurationRepositoryTest::aKeyOfAnotherIdentityDoesNotCarryOver()
{
    Fixture f;
    Company before = agency();
    before.registrationNumber = QStringLiteral("11111111");
    f.wait(f.repository.saveApiKey(before, QStringLiteral("demo-key-of-before")));
    // Works without a verification because demo is the environment in use.
    f.wait(f.repository.setEnabled(before, true));
    QVERIFY(f.read(before).enabled);

    // The company's registration number changed; a production key is saved for it.
    f.wait(f.repository.chooseEnvironment(agency(), SefEnvironment::production));
    // The key and enabled flag saved for the former identity must not show through, so the result
    // equals the plain off state.
    QVERIFY(f.read(agency()) == SefAgencyConfiguration::off(SefEnvironment::production));
    f.wait(f.repository.saveApiKey(agency(), QStringLiteral("prod-key")));
    // The demo key of the former identity is gone from the store itself, not merely hidden when
    // read.
    QCOMPARE(f.memory().entries().keys(), QStringList{kPrefix + "_production_api_key"});
    f.wait(f.repository.chooseEnvironment(agency(), SefEnvironment::demo));
    const SefAgencyConfiguration demo = f.read(agency());
    QVERIFY(!demo.hasUsableApiKey);
    QVERIFY(!demo.enabled);
}

void SefAgencyConfigurationRepositoryTest::verificationIsRecordedOnlyForTheCheckedKey()
{
    Fixture f;
    f.wait(f.repository.chooseEnvironment(agency(), SefEnvironment::production));
    f.wait(f.repository.saveApiKey(agency(), QStringLiteral("prod-key")));
    // A saved key is not enough in production; enabling is refused until a verification is
    // recorded.
    QCOMPARE(messageOf([&] { f.wait(f.repository.setEnabled(agency(), true)); }),
             QStringLiteral("Najpre proverite SEF ključ i PIB agencije."));

    // The caller passes the environment and key it actually checked, so they can be compared with
    // what is stored now. Success also enables SEF, with no separate setEnabled call.
    f.wait(f.repository.recordConnectionVerification(agency(), SefEnvironment::production, QStringLiteral("prod-key")));
    const SefAgencyConfiguration configuration = f.read();
    QVERIFY(configuration.verified);
    QVERIFY(configuration.enabled);
    QCOMPARE(f.memory().entries().value(kPrefix + "_production_verified"), kIdentity);

    // A check that starts clears the mark; a new key clears it too.
    f.wait(f.repository.clearConnectionVerification(agency()));
    QVERIFY(!f.read().verified);
    // Recorded again so that the following save has a mark to clear.
    f.wait(f.repository.recordConnectionVerification(agency(), SefEnvironment::production, QStringLiteral("prod-key")));
    f.wait(f.repository.saveApiKey(agency(), QStringLiteral("prod-key-2")));
    QVERIFY(!f.read().verified);
}

// Covers a key that changes between two reads within one call. The refusal tests below change the
// stored state before the call starts.
void SefAgencyConfigurationRepositoryTest::keyChangedDuringTheCheckLeavesNoMark()
{
    // Another page saves a new key right after the check's first read of it.
    auto store = std::make_shared<HookedCredentialStore>();
    bool first = true;
    // The hook gets the stored value and returns what the reader will see. It holds a reference to
    // the local variable first, so no read may happen after this function returns.
    store->onRead = [&first](const QString &key, std::optional<QString> stored) {
        if (key != kPrefix + "_demo_api_key")
            return stored;
        // std::exchange returns the old value and sets the flag to false. The first read of the
        // demo key therefore gives "checked-key" and each later one "saved-meanwhile".
        const bool isFirst = std::exchange(first, false);
        return isFirst ? stored : std::optional<QString>(QStringLiteral("saved-meanwhile"));
    };
    Fixture f(store);
    // The fixture holds the hooked store here, so entries are planted and inspected through inner
    // and not through memory().
    f.wait(store->inner.write(kPrefix + "_demo_api_key", QStringLiteral("checked-key")));
    f.preferences->setString(kPrefix + "_identity", kIdentity);

    // The first read matches the checked key, so the refusal can only come from a later read that
    // sees the other value.
    QCOMPARE(messageOf([&] {
                 f.wait(f.repository.recordConnectionVerification(agency(), SefEnvironment::demo,
                                                                  QStringLiteral("checked-key")));
             }),
             QStringLiteral("SEF podešavanja su promenjena tokom provere."));
    // Only the end state matters: a mark that was written and then taken back would pass too.
    QVERIFY(!store->inner.entries().contains(kPrefix + "_demo_verified"));
    // The flag was never seeded, so the test requires that it is absent; even a stored false would
    // fail.
    QVERIFY(!f.preferences->containsKey(kPrefix + "_enabled"));
    const SefAgencyConfiguration configuration = f.read();
    QVERIFY(!configuration.verified);
    QVERIFY(!configuration.enabled);
}

// Each row names the one condition that departs from a state in which recording would be accepted.
void SefAgencyConfigurationRepositoryTest::verificationRefusals_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("another key stored") << "key";
    QTest::newRow("another environment chosen") << "environment";
    QTest::newRow("the company's identity changed") << "identity";
    QTest::newRow("storage unavailable") << "unavailable";
}

// Starts from a matching identity, key and environment, then applies the row's single change
// before the call.
void SefAgencyConfigurationRepositoryTest::verificationRefusals()
{
    QFETCH(QString, change);
    // Availability is fixed when the repository is built, so this change has to be applied here
    // and not with the others below.
    Fixture f(std::make_shared<MemoryCredentialStore>(), kScope, change != QLatin1String("unavailable"));
    f.preferences->setString(kPrefix + "_identity", kIdentity);
    f.wait(f.memory().write(kPrefix + "_demo_api_key", QStringLiteral("checked-key")));
    Company company = agency();
    if (change == QLatin1String("key"))
        f.wait(f.memory().write(kPrefix + "_demo_api_key", QStringLiteral("other-key")));
    if (change == QLatin1String("environment"))
        f.preferences->setString(kPrefix + "_environment", QStringLiteral("production"));
    // The stored identity stays "100200300|60012345" while the company now yields
    // "999888777|60012345".
    if (change == QLatin1String("identity"))
        company.taxId = QStringLiteral("999888777");
    // All four causes give the same message, so a caller cannot tell them apart by the text.
    QCOMPARE(messageOf([&] {
                 f.wait(f.repository.recordConnectionVerification(company, SefEnvironment::demo,
                                                                  QStringLiteral("checked-key")));
             }),
             QStringLiteral("SEF podešavanja su promenjena tokom provere."));
    QVERIFY(!f.memory().entries().contains(kPrefix + "_demo_verified"));
    QVERIFY(!f.preferences->containsKey(kPrefix + "_enabled"));
}

// Walks one fixture through a sequence in which each step builds on the state left by the previous
// ones, so the order of the calls matters.
void SefAgencyConfigurationRepositoryTest::enablingAndEnvironmentRules()
{
    Fixture f;
    // In demo the only requirement is a key, so the message asks for one and not for a
    // verification.
    QCOMPARE(messageOf([&] { f.wait(f.repository.setEnabled(agency(), true)); }),
             QStringLiteral("Unesite API ključ za DEMO SEF."));
    f.wait(f.repository.saveApiKey(agency(), QStringLiteral("demo-key")));
    f.wait(f.repository.setEnabled(agency(), true)); // demo needs no verification
    QVERIFY(f.read().enabled);

    // Production unverified: choosing it switches SEF off; disabling always works.
    f.wait(f.repository.chooseEnvironment(agency(), SefEnvironment::production));
    QCOMPARE(f.read().environment, SefEnvironment::production);
    QVERIFY(!f.read().enabled);
    // No production key exists at this point, so this shows that disabling skips the checks that
    // enabling makes. A refusal would end the test with an exception.
    f.wait(f.repository.setEnabled(agency(), false));

    // Production verified: choosing it again keeps SEF on.
    f.wait(f.repository.saveApiKey(agency(), QStringLiteral("prod-key")));
    f.wait(f.repository.recordConnectionVerification(agency(), SefEnvironment::production, QStringLiteral("prod-key")));
    // The flag is read only after the round trip to demo and back; its value while demo is chosen
    // is not checked here.
    f.wait(f.repository.chooseEnvironment(agency(), SefEnvironment::demo));
    f.wait(f.repository.chooseEnvironment(agency(), SefEnvironment::production));
    QVERIFY(f.read().enabled);
    f.wait(f.repository.setEnabled(agency(), false));
    // Disabling keeps the verification mark, so enabling production again needs no new check.
    f.wait(f.repository.setEnabled(agency(), true));
    QVERIFY(f.read().enabled);
    // Returns its value directly and not as a task, so no wait is needed.
    QCOMPARE(f.repository.environmentFor(agency()), SefEnvironment::production);
}

// The first row meets all the conditions for copying, and each later row breaks exactly one of
// them.
void SefAgencyConfigurationRepositoryTest::legacyCopy_data()
{
    QTest::addColumn<QString>("scope");
    QTest::addColumn<bool>("available");
    QTest::addColumn<QString>("legacyIdentity");
    QTest::addColumn<QString>("scopedIdentity");
    QTest::addColumn<bool>("alreadyMigrated");
    QTest::addColumn<bool>("copied");

    QTest::newRow("confirmed identity is copied") << kScope << true << kIdentity << QString() << false << true;
    // Without a scope the prefix is already "sef_agency_7", so source and destination would be the
    // same keys.
    QTest::newRow("no scope") << QString() << true << kIdentity << QString() << false << false;
    QTest::newRow("storage unavailable") << kScope << false << kIdentity << QString() << false << false;
    QTest::newRow("legacy identity of another company") << kScope << true << "1|2" << QString() << false << false;
    QTest::newRow("no legacy identity") << kScope << true << QString() << QString() << false << false;
    QTest::newRow("scoped identity present") << kScope << true << kIdentity << kIdentity << false << false;
    QTest::newRow("already migrated") << kScope << true << kIdentity << QString() << true << false;
}

// Legacy entries use the same suffixes as the current ones, under the prefix without a scope.
// Copying must either bring the configuration over or leave both stores as they were.
void SefAgencyConfigurationRepositoryTest::legacyCopy()
{
    QFETCH(QString, scope);
    QFETCH(bool, available);
    QFETCH(QString, legacyIdentity);
    QFETCH(QString, scopedIdentity);
    QFETCH(bool, alreadyMigrated);
    QFETCH(bool, copied);
    Fixture f(std::make_shared<MemoryCredentialStore>(), scope, available);
    if (!legacyIdentity.isEmpty())
        f.preferences->setString("sef_agency_7_identity", legacyIdentity);
    f.preferences->setString("sef_agency_7_environment", QStringLiteral("production"));
    f.preferences->setBool("sef_agency_7_enabled", true);
    f.wait(f.memory().write("sef_agency_7_production_api_key", QStringLiteral("legacy-prod-key")));
    f.wait(f.memory().write("sef_agency_7_production_verified", kIdentity));
    // The demo key gets no verification mark, which lets the test check below that none is made up
    // for it.
    f.wait(f.memory().write("sef_agency_7_demo_api_key", QStringLiteral("legacy-demo-key")));
    if (!scopedIdentity.isEmpty())
        f.preferences->setString(kPrefix + "_identity", scopedIdentity);
    if (alreadyMigrated)
        f.preferences->setBool(kPrefix + "_legacy_migrated", true);
    // Taken after all seeding, so any difference later comes from the copy. For preferences only
    // the key names are compared; for credentials the values are compared too.
    const QStringList preferencesBefore = f.preferences->keys();
    const auto entriesBefore = f.memory().entries();

    f.wait(f.repository.copyConfirmedLegacyConfiguration(agency()));

    if (!copied) {
        QCOMPARE(f.preferences->keys(), preferencesBefore);
        QCOMPARE(f.memory().entries(), entriesBefore);
        return;
    }
    // Keys of both environments are copied, although the legacy configuration had production
    // chosen.
    QCOMPARE(f.memory().entries().value(kPrefix + "_production_api_key"), QStringLiteral("legacy-prod-key"));
    QCOMPARE(f.memory().entries().value(kPrefix + "_production_verified"), kIdentity);
    QCOMPARE(f.memory().entries().value(kPrefix + "_demo_api_key"), QStringLiteral("legacy-demo-key"));
    QVERIFY(!f.memory().entries().contains(kPrefix + "_demo_verified")); // only entries that exist
    QCOMPARE(f.preferences->getString(kPrefix + "_environment"), std::optional<QString>("production"));
    QCOMPARE(f.preferences->getBool(kPrefix + "_enabled"), std::optional(true));
    QCOMPARE(f.preferences->getBool(kPrefix + "_legacy_migrated"), std::optional(true));
    // Reading through the repository shows that the identity was bound as well; otherwise all
    // three would be false.
    const SefAgencyConfiguration configuration = f.read();
    QVERIFY(configuration.enabled && configuration.verified && configuration.hasUsableApiKey);

    // Once only: a later change of the old keys is not copied again.
    f.wait(f.memory().write("sef_agency_7_production_api_key", QStringLiteral("changed")));
    f.wait(f.repository.copyConfirmedLegacyConfiguration(agency()));
    // Two conditions now block a second copy, the migrated flag and the scoped identity. The data
    // rows show that either one is enough alone.
    QCOMPARE(f.memory().entries().value(kPrefix + "_production_api_key"), QStringLiteral("legacy-prod-key"));
}

// A failing store must surface as an error, and the key must not end up in the preferences
// instead.
void SefAgencyConfigurationRepositoryTest::storeFailureFailsWithoutFallback()
{
    Fixture f;
    f.preferences->setString(kPrefix + "_identity", kIdentity);
    // The repository was built as available and the store starts failing afterwards. This differs
    // from passing available as false, where reading quietly returns a disabled configuration.
    f.memory().setUnavailable(true);
    QCOMPARE(messageOf([&] { f.wait(f.repository.saveApiKey(agency(), QStringLiteral("secret-key-77"))); }),
             QStringLiteral("SEF podešavanja nisu izmenjena: bezbedno skladište sistema nije dostupno."));
    QCOMPARE(messageOf([&] { f.read(); }),
             QStringLiteral("SEF podešavanja nije moguće pročitati: bezbedno skladište sistema nije dostupno."));
    // Here the store's own exception type reaches the caller, while the two checks above pin the
    // user-facing message.
    QVERIFY_THROWS_EXCEPTION(CredentialStoreError, f.wait(f.repository.readApiKey(agency())));
    for (const QString &key : f.preferences->keys())
        QVERIFY(!f.preferences->getString(key)->contains(QStringLiteral("secret-key-77")));
    QVERIFY(f.memory().entries().isEmpty());
}

// The moc file is included below because the class with Q_OBJECT is declared in this source file
// and not in a header.
KORVIK_TEST_GUILESS_MAIN(SefAgencyConfigurationRepositoryTest)
#include "sef_agency_configuration_repository_test.moc"
