#pragma once

#include "core/database/rows/company.h"
#include "features/invoices/domain/sef_environment.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace korvik::settings {

class SefAgencyConfigurationRepository;

// The API key a SEF client of one company and environment sends. Strict (production sends):
// the key is given only while SEF is enabled with a usable key, verified unless demo, still
// in the expected environment, and a second read returns the same key.
class SefAgencyDemoApiKeyProvider
{
public:
    SefAgencyDemoApiKeyProvider(std::shared_ptr<const SefAgencyConfigurationRepository> repository,
                                database::Company company, invoices::SefEnvironment expectedEnvironment, bool strict);

    // The key, or the empty text when it may not be used.
    QCoro::Task<QString> readApiKey() const;

    const database::Company &company() const { return m_company; }
    invoices::SefEnvironment expectedEnvironment() const { return m_expected; }
    bool isStrict() const { return m_strict; }

private:
    std::shared_ptr<const SefAgencyConfigurationRepository> m_repository;
    database::Company m_company;
    invoices::SefEnvironment m_expected;
    bool m_strict;
};

} // namespace korvik::settings
