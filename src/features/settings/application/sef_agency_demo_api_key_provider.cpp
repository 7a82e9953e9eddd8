/*
 * Hands out a company's API key only while the company is in the expected environment, and answers
 * with empty text when a condition is not met. Without strict mode one read is enough; strict mode
 * then checks the configuration and reads the key a second time.
 */
#include "features/settings/application/sef_agency_demo_api_key_provider.h"

#include "features/settings/data/sef_agency_configuration_repository.h"

namespace korvik::settings {

SefAgencyDemoApiKeyProvider::SefAgencyDemoApiKeyProvider(
    std::shared_ptr<const SefAgencyConfigurationRepository> repository, database::Company company,
    invoices::SefEnvironment expectedEnvironment, bool strict)
    : m_repository(std::move(repository)), m_company(std::move(company)), m_expected(expectedEnvironment),
      m_strict(strict)
{
}

QCoro::Task<QString> SefAgencyDemoApiKeyProvider::readApiKey() const
{
    if (m_repository->environmentFor(m_company) != m_expected)
        co_return QString();
    const QString key = (co_await m_repository->readApiKey(m_company)).value_or(QString());
    if (!m_strict || key.isEmpty())
        co_return key;
    // The environment is compared again below because it may have changed during the awaits. For
    // example, an enabled production configuration with a usable but unverified key gives empty
    // text, while the same state in demo passes.
    const SefAgencyConfiguration configuration = co_await m_repository->read(m_company);
    const bool ready = configuration.enabled && configuration.hasUsableApiKey &&
                       (configuration.environment == invoices::SefEnvironment::demo || configuration.verified) &&
                       m_repository->environmentFor(m_company) == m_expected;
    if (!ready)
        co_return QString();
    // A key saved between the two reads belongs to a configuration that was not checked.
    const QString again = (co_await m_repository->readApiKey(m_company)).value_or(QString());
    co_return again == key ? key : QString();
}

} // namespace korvik::settings
