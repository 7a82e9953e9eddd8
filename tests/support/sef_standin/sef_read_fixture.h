#pragma once

// A SEF read client of one agency against the stand-in: the agency's configuration in
// in-memory stores, the key saved as the agency page saves it, the client's exchange pointed
// at the stand-in with its certificate and a short time limit.

#include "core/database/rows/company.h"
#include "core/platform/memory_credential_store.h"
#include "core/platform/memory_preferences_store.h"
#include "features/invoices/data/sef/sef_demo_sales_read_client.h"
#include "features/invoices/data/sef/sef_http_exchange.h"
#include "features/settings/data/sef_agency_configuration_repository.h"
#include "features/settings/data/sef_platform_secret_store.h"
#include "sef_standin/sef_standin.h"
#include "task_wait.h"

#include <memory>

namespace korvik::testsupport {

struct SefReadFixture
{
    static database::Company defaultAgency()
    {
        database::Company company;
        company.id = 1;
        company.name = QStringLiteral("Agencija Test");
        company.taxId = QStringLiteral("101134702");
        company.registrationNumber = QStringLiteral("60012345");
        return company;
    }

    explicit SefReadFixture(QByteArray apiKey = QByteArrayLiteral("stand-in-key-7f3a"),
                            std::chrono::milliseconds timeLimit = std::chrono::seconds(20))
        : standIn(apiKey), credentials(std::make_shared<platform::MemoryCredentialStore>()),
          preferences(std::make_shared<platform::MemoryPreferencesStore>()),
          repository(std::make_shared<settings::SefAgencyConfigurationRepository>(
              std::make_shared<settings::SefPlatformSecretStore>(credentials), preferences, true, QString())),
          company(defaultAgency())
    {
        endpoints.demoBaseUrl = standIn.baseUrl();
        // Production is nowhere: a client built for it by mistake gets no answer.
        endpoints.productionBaseUrl = QUrl(QStringLiteral("https://127.0.0.1:9"));
        endpoints.tls = standIn.clientTls();
        endpoints.timeLimit = timeLimit;
        exchange = std::make_shared<invoices::SefHttpExchange>(endpoints);
    }

    void storeKey(const QByteArray &key) { waitForTask(repository->saveApiKey(company, QString::fromUtf8(key))); }

    invoices::SefDemoSalesReadClient client(invoices::SefEnvironment environment = invoices::SefEnvironment::demo)
    {
        return invoices::SefDemoSalesReadClient(
            exchange, settings::SefAgencyDemoApiKeyProvider(repository, company, environment, false), environment);
    }

    SefStandIn standIn;
    std::shared_ptr<platform::MemoryCredentialStore> credentials;
    std::shared_ptr<platform::MemoryPreferencesStore> preferences;
    std::shared_ptr<settings::SefAgencyConfigurationRepository> repository;
    database::Company company;
    invoices::SefEndpoints endpoints;
    std::shared_ptr<invoices::SefHttpExchange> exchange;
};

} // namespace korvik::testsupport
