/*
 * Keeps each company's SEF connection in two stores: API keys and verification marks in the secret
 * store, and the enabled flag, chosen environment and bound identity in preferences. A stored key
 * counts only while the bound identity equals the one computed from the company now. Saving a key
 * sets that binding, and recording a successful check adds the mark and switches the connection
 * on. No transaction spans the two stores and each secret call can suspend, so the order of the
 * steps is what keeps a half-finished change from looking valid.
 */
#include "features/settings/data/sef_agency_configuration_repository.h"

#include "core/errors/errors.h"
#include "core/platform/credential_store.h"
#include "core/platform/preferences_store.h"
#include "features/settings/data/sef_platform_secret_store.h"

namespace korvik::settings {

using database::Company;
using invoices::SefEnvironment;

namespace {

constexpr SefEnvironment kEnvironments[] = {SefEnvironment::demo, SefEnvironment::production};

// Company 7 gives "sef_agency_7", the name used when no scope is set and also the place older
// entries are copied from.
QString unscopedPrefix(qint64 companyId)
{
    return QStringLiteral("sef_agency_") + QString::number(companyId);
}

// Puts the environment into the name, so each environment has its own key and mark: company 7 in
// production has "sef_agency_7_production_api_key".
QString entryName(const QString &prefix, SefEnvironment environment, const char *suffix)
{
    return prefix + QLatin1Char('_') + invoices::SefEnvironment(environment).name() + QLatin1String(suffix);
}

// Anything but the exact text "production", a missing value included, means demo, so production is
// in use only after it was stored explicitly.
SefEnvironment environmentOf(const std::optional<QString> &stored)
{
    return stored == QStringLiteral("production") ? SefEnvironment::production : SefEnvironment::demo;
}

SefEnvironment otherThan(SefEnvironment environment)
{
    return environment == SefEnvironment::demo ? SefEnvironment::production : SefEnvironment::demo;
}

[[noreturn]] void refuseChangedDuringCheck()
{
    throw StateError(QStringLiteral("SEF podešavanja su promenjena tokom provere."));
}

[[noreturn]] void refuseUnavailable()
{
    throw platform::CredentialStoreError(
        QStringLiteral("SEF podešavanja nisu dostupna: bezbedno skladište sistema nije dostupno."));
}

} // namespace

SefAgencyConfigurationRepository::SefAgencyConfigurationRepository(
    std::shared_ptr<SefPlatformSecretStore> secrets, std::shared_ptr<platform::PreferencesStore> preferences,
    bool storageAvailable, QString scope)
    : m_secrets(std::move(secrets)), m_preferences(std::move(preferences)), m_storageAvailable(storageAvailable),
      m_scope(std::move(scope))
{
}

// A scope goes in front and keeps several sets of entries apart: scope "a" and company 7 give
// "a_sef_agency_7".
QString SefAgencyConfigurationRepository::prefixFor(qint64 companyId) const
{
    return m_scope.isEmpty() ? unscopedPrefix(companyId) : m_scope + QLatin1Char('_') + unscopedPrefix(companyId);
}

// Preference names carry no environment, so the enabled flag and the bound identity are shared by
// demo and production, unlike the secrets.
QString SefAgencyConfigurationRepository::preferenceKey(const Company &company, const char *suffix) const
{
    return prefixFor(company.id) + QLatin1String(suffix);
}

QString SefAgencyConfigurationRepository::apiKeyEntry(const Company &company, SefEnvironment environment) const
{
    return entryName(prefixFor(company.id), environment, "_api_key");
}

QString SefAgencyConfigurationRepository::verifiedEntry(const Company &company, SefEnvironment environment) const
{
    return entryName(prefixFor(company.id), environment, "_verified");
}

// A missing entry never equals an identity, so a company without a saved key is unbound. A change
// to the company data that alters the identity unbinds it too, without anything being deleted.
bool SefAgencyConfigurationRepository::identityBound(const Company &company) const
{
    return m_preferences->getString(preferenceKey(company, "_identity")) == sefAgencyIdentity(company);
}

SefEnvironment SefAgencyConfigurationRepository::environmentFor(const Company &company) const
{
    return environmentOf(m_preferences->getString(preferenceKey(company, "_environment")));
}

// The company is taken by value because the coroutine still uses it after suspending, when a
// caller's reference might be gone.
QCoro::Task<SefAgencyConfiguration> SefAgencyConfigurationRepository::read(Company company) const
{
    // Read once, so the key and the mark belong to the same environment even if another is chosen
    // while the secrets are being read.
    const SefEnvironment environment = environmentFor(company);
    if (!m_storageAvailable || !identityBound(company))
        co_return SefAgencyConfiguration::off(environment);
    const std::optional<QString> key = co_await m_secrets->read(apiKeyEntry(company, environment));
    const std::optional<QString> mark = co_await m_secrets->read(verifiedEntry(company, environment));
    SefAgencyConfiguration configuration;
    configuration.enabled = m_preferences->getBool(preferenceKey(company, "_enabled")).value_or(false);
    configuration.environment = environment;
    configuration.hasUsableApiKey = key && isUsableSefApiKey(*key);
    // Only the length leaves this method, so the key can be hinted at without passing its text
    // around; readApiKey is the way to the text.
    configuration.apiKeyLength = key ? int(key->size()) : 0;
    // The mark holds the identity it was made for, not a plain yes, so it stops counting as soon
    // as the identity changes.
    configuration.verified = mark == sefAgencyIdentity(company);
    co_return configuration;
}

// Looks at neither the enabled flag nor the mark: a caller that depends on them has to ask read()
// as well.
QCoro::Task<std::optional<QString>> SefAgencyConfigurationRepository::readApiKey(Company company) const
{
    if (!m_storageAvailable || !identityBound(company))
        co_return std::nullopt;
    std::optional<QString> key = co_await m_secrets->read(apiKeyEntry(company, environmentFor(company)));
    if (!key || !isUsableSefApiKey(*key))
        co_return std::nullopt;
    co_return key;
}

// Drops the mark of the chosen environment only and leaves the key and the enabled flag. Without
// storage it returns quietly, where saving or deleting a key throws.
QCoro::Task<> SefAgencyConfigurationRepository::clearConnectionVerification(Company company) const
{
    if (!m_storageAvailable)
        co_return;
    co_await m_secrets->remove(verifiedEntry(company, environmentFor(company)));
}

// `environment` and `key` are what the check was run with. The result is true only if the company
// is still bound, the same environment is chosen and the same key is stored; a deleted key
// compares unequal.
QCoro::Task<bool> SefAgencyConfigurationRepository::verificationStillApplies(Company company,
                                                                             SefEnvironment environment,
                                                                             QString key) const
{
    if (!identityBound(company) || environmentFor(company) != environment)
        co_return false;
    const std::optional<QString> stored = co_await m_secrets->read(apiKeyEntry(company, environment));
    co_return stored == key;
}

// Makes no connection itself: call it after a check has succeeded, with the environment and key
// that check used.
QCoro::Task<> SefAgencyConfigurationRepository::recordConnectionVerification(Company company,
                                                                             SefEnvironment environment,
                                                                             QString key) const
{
    if (!m_storageAvailable || !co_await verificationStillApplies(company, environment, key))
        refuseChangedDuringCheck();
    co_await m_secrets->write(verifiedEntry(company, environment), sefAgencyIdentity(company));
    // The key or the environment may have changed while the mark was written (another page,
    // another check): only a mark that still describes the stored key may stay.
    if (!co_await verificationStillApplies(company, environment, key)) {
        // The mark is taken back before throwing, so a key that replaced the checked one does not
        // inherit its verification.
        co_await m_secrets->remove(verifiedEntry(company, environment));
        refuseChangedDuringCheck();
    }
    // Last on purpose: the connection is switched on only after the second comparison has passed.
    m_preferences->setBool(preferenceKey(company, "_enabled"), true);
}

QCoro::Task<> SefAgencyConfigurationRepository::copyConfirmedLegacyConfiguration(Company company) const
{
    // Nothing to do without a scope, where old and new names are the same. An existing scoped
    // identity means a key was already saved there, and copying would overwrite it.
    if (m_scope.isEmpty() || !m_storageAvailable ||
        m_preferences->containsKey(preferenceKey(company, "_legacy_migrated")) ||
        m_preferences->containsKey(preferenceKey(company, "_identity")))
        co_return;
    const QString legacy = unscopedPrefix(company.id);
    // Old entries bound to a different identity, or to none, are not carried over.
    if (m_preferences->getString(legacy + QStringLiteral("_identity")) != sefAgencyIdentity(company))
        co_return;
    const QString scoped = prefixFor(company.id);
    // Both environments are copied, and a missing entry is skipped. The old entries stay where
    // they are.
    for (const SefEnvironment environment : kEnvironments) {
        for (const char *suffix : {"_api_key", "_verified"}) {
            const std::optional<QString> value = co_await m_secrets->read(entryName(legacy, environment, suffix));
            if (value)
                co_await m_secrets->write(entryName(scoped, environment, suffix), *value);
        }
    }
    if (const auto environment = m_preferences->getString(legacy + QStringLiteral("_environment")))
        m_preferences->setString(scoped + QStringLiteral("_environment"), *environment);
    m_preferences->setBool(scoped + QStringLiteral("_enabled"),
                           m_preferences->getBool(legacy + QStringLiteral("_enabled")).value_or(false));
    // Written after the secrets: if copying fails midway, the scoped entries remain unbound,
    // read() reports the connection as off and the next call tries again.
    m_preferences->setString(scoped + QStringLiteral("_identity"), sefAgencyIdentity(company));
    m_preferences->setBool(scoped + QStringLiteral("_legacy_migrated"), true);
}

QCoro::Task<> SefAgencyConfigurationRepository::saveApiKey(Company company, QString key) const
{
    // Spaces around a pasted key are dropped here, and the trimmed text is what gets checked and
    // stored. Both checks come before the storage test, so a mistyped key is reported even when
    // storage is unavailable.
    const QString trimmed = key.trimmed();
    if (trimmed.isEmpty())
        throw ArgumentError(QStringLiteral("apiKey"), QStringLiteral("Unesite SEF API ključ."));
    // SEF would refuse such a key at every call; storing it would only hide the typo.
    if (!isUsableSefApiKey(trimmed))
        throw ArgumentError(QStringLiteral("apiKey"),
                            QStringLiteral("SEF API ključ ne sme imati razmake ni navodnike oko sebe."));
    if (!m_storageAvailable)
        refuseUnavailable();
    const SefEnvironment environment = environmentFor(company);
    if (!identityBound(company)) {
        // What was stored belonged to another identity (or to none): it must not start
        // working for this one.
        m_preferences->setBool(preferenceKey(company, "_enabled"), false);
        // The other environment needs clearing as well, since the identity written at the end
        // covers both and would bring its old key back to life. The chosen environment's entries
        // are replaced below.
        co_await m_secrets->remove(verifiedEntry(company, otherThan(environment)));
        co_await m_secrets->remove(apiKeyEntry(company, otherThan(environment)));
    }
    // The mark goes before the new key arrives: if the write then fails, the result is a key
    // without a mark, not a new key with the old key's mark.
    co_await m_secrets->remove(verifiedEntry(company, environment));
    co_await m_secrets->write(apiKeyEntry(company, environment), trimmed);
    // Bound last, so a failed write leaves a previously unbound company unbound.
    m_preferences->setString(preferenceKey(company, "_identity"), sefAgencyIdentity(company));
}

QCoro::Task<> SefAgencyConfigurationRepository::deleteApiKey(Company company) const
{
    if (!m_storageAvailable)
        refuseUnavailable();
    const SefEnvironment environment = environmentFor(company);
    // The mark goes first, so an interruption cannot leave it behind without its key. The other
    // environment's key and the bound identity stay.
    co_await m_secrets->remove(verifiedEntry(company, environment));
    co_await m_secrets->remove(apiKeyEntry(company, environment));
}

// The enabled flag is shared by both environments, so one earned in demo must not carry over to
// production without a mark. With demo enabled and an unverified production key, the flag is
// cleared and then production is stored. Moving to demo leaves the flag alone.
QCoro::Task<> SefAgencyConfigurationRepository::chooseEnvironment(Company company, SefEnvironment environment) const
{
    const QString enabledKey = preferenceKey(company, "_enabled");
    if (environment == SefEnvironment::production && m_preferences->getBool(enabledKey).value_or(false)) {
        bool verified = false;
        // With storage unavailable or the company unbound, `verified` stays false and the
        // connection is switched off.
        if (m_storageAvailable && identityBound(company))
            verified = co_await m_secrets->read(verifiedEntry(company, environment)) == sefAgencyIdentity(company);
        if (!verified)
            m_preferences->setBool(enabledKey, false);
    }
    m_preferences->setString(preferenceKey(company, "_environment"), invoices::SefEnvironment(environment).name());
}

QCoro::Task<> SefAgencyConfigurationRepository::setEnabled(Company company, bool enabled) const
{
    // Switching off needs neither storage nor a key, so it works even when the secrets cannot be
    // read.
    if (!enabled) {
        m_preferences->setBool(preferenceKey(company, "_enabled"), false);
        co_return;
    }
    const SefAgencyConfiguration configuration = co_await read(company);
    if (!configuration.hasUsableApiKey)
        throw StateError(QStringLiteral("Unesite API ključ za ") +
                         invoices::SefEnvironment(configuration.environment).label() + QLatin1Char('.'));
    // Demo needs just a usable key; production also needs a mark for the present identity.
    if (configuration.environment == SefEnvironment::production && !configuration.verified)
        throw StateError(QStringLiteral("Najpre proverite SEF ključ i PIB agencije."));
    m_preferences->setBool(preferenceKey(company, "_enabled"), true);
}

} // namespace korvik::settings
