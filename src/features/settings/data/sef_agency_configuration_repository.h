#pragma once

#include "core/database/rows/company.h"
#include "features/settings/domain/sef_agency_configuration.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace korvik::platform {
class PreferencesStore;
}

namespace korvik::settings {

class SefPlatformSecretStore;

// The per-company SEF configuration: environment, on/off and the bound identity in the
// preferences, the API key and the verified mark of each environment in the OS credential
// store. Every key of a company begins with the scope and "_" (when there is a scope), then
// "sef_agency_" and the company id; the credential entries add "_" + environment +
// "_api_key" / "_verified".
//
// The API key only goes in: no reader hands it out except readApiKey, for the SEF clients.
// Store failures pass to the caller with their Serbian text; nothing is kept elsewhere.
class SefAgencyConfigurationRepository
{
public:
    SefAgencyConfigurationRepository(std::shared_ptr<SefPlatformSecretStore> secrets,
                                     std::shared_ptr<platform::PreferencesStore> preferences, bool storageAvailable,
                                     QString scope);

    const QString &scope() const { return m_scope; }
    // The common beginning of the company's keys.
    QString prefixFor(qint64 companyId) const;

    // Off (with the stored environment) unless storage is available and the stored identity
    // is the company's. Never fails for a missing setting.
    QCoro::Task<SefAgencyConfiguration> read(database::Company company) const;
    // Production when the stored environment is "production", else demo.
    invoices::SefEnvironment environmentFor(const database::Company &company) const;
    // The usable key of the current environment, for the SEF clients only; absent when
    // storage is unavailable, the identity is not bound or the key is not usable.
    QCoro::Task<std::optional<QString>> readApiKey(database::Company company) const;
    QCoro::Task<> clearConnectionVerification(database::Company company) const;
    // Writes the verified mark and enables SEF, but only while the identity is bound, the
    // environment is the current one and the stored key is `key`, checked before and after
    // the mark is written. Otherwise the StateError "SEF podešavanja su promenjena tokom
    // provere." and no mark.
    QCoro::Task<> recordConnectionVerification(database::Company company, invoices::SefEnvironment environment,
                                               QString key) const;
    // Copies a company's settings from the unscoped keys of an older program once (README.md).
    QCoro::Task<> copyConfirmedLegacyConfiguration(database::Company company) const;

    // The agency page's writes.
    // Stores the trimmed key (refused when empty or not usable) for the current environment,
    // binds the company's identity and clears that environment's verified mark. A key bound
    // to another identity before takes the other environment's key, both marks and the
    // enabled flag with it.
    QCoro::Task<> saveApiKey(database::Company company, QString key) const;
    // Deletes the current environment's key and verified mark.
    QCoro::Task<> deleteApiKey(database::Company company) const;
    // Choosing production switches SEF off unless that environment is verified.
    QCoro::Task<> chooseEnvironment(database::Company company, invoices::SefEnvironment environment) const;
    // Disabling always succeeds. Enabling needs a usable key, and in production a verified
    // connection (a successful check enables it by itself).
    QCoro::Task<> setEnabled(database::Company company, bool enabled) const;

private:
    QString preferenceKey(const database::Company &company, const char *suffix) const;
    QString apiKeyEntry(const database::Company &company, invoices::SefEnvironment environment) const;
    QString verifiedEntry(const database::Company &company, invoices::SefEnvironment environment) const;
    bool identityBound(const database::Company &company) const;
    QCoro::Task<bool> verificationStillApplies(database::Company company, invoices::SefEnvironment environment,
                                               QString key) const;

    std::shared_ptr<SefPlatformSecretStore> m_secrets;
    std::shared_ptr<platform::PreferencesStore> m_preferences;
    bool m_storageAvailable;
    QString m_scope;
};

} // namespace korvik::settings
