#pragma once

#include "features/invoices/domain/sef_environment.h"

#include <QSslConfiguration>
#include <QUrl>

#include <chrono>

namespace korvik::invoices {

// Where the SEF public API of each environment is and how its clients talk to it: the build
// settings KORVIK_SEF_DEMO_URL and KORVIK_SEF_PRODUCTION_URL and the system's TLS settings in
// the program, a loopback stand-in's address and certificate in tests. Nothing of it is read
// from the environment of the process.
struct SefEndpoints
{
    QUrl demoBaseUrl;
    QUrl productionBaseUrl;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // One limit for sending and reading an exchange together.
    std::chrono::milliseconds timeLimit{30000};

    const QUrl &baseUrl(SefEnvironment environment) const
    {
        return environment == SefEnvironment::production ? productionBaseUrl : demoBaseUrl;
    }
};

} // namespace korvik::invoices
