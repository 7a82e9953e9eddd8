#pragma once

#include "features/invoices/domain/sef_environment.h"

#include <QString>

namespace korvik::database {
struct Company;
}

namespace korvik::settings {

// The SEF configuration of one company as the SEF services and screens see it. The API key
// itself is never part of it: only whether a usable one is stored, and its length.
struct SefAgencyConfiguration
{
    bool enabled = false;
    invoices::SefEnvironment environment = invoices::SefEnvironment::demo;
    bool hasUsableApiKey = false;
    int apiKeyLength = 0;
    // The connection check succeeded for the stored key of this environment and identity.
    bool verified = false;

    // Everything off, with the stored environment: storage unavailable or identity unbound.
    static SefAgencyConfiguration off(invoices::SefEnvironment environment);

    friend bool operator==(const SefAgencyConfiguration &, const SefAgencyConfiguration &) = default;
};

// A stored key SEF can take: not empty, no white space anywhere, not wrapped in single or
// double quotes (a key pasted with its quotes).
bool isUsableSefApiKey(const QString &key);

// The company's identity that a stored configuration is bound to: the trimmed tax id and the
// trimmed registration number joined by "|".
QString sefAgencyIdentity(const database::Company &company);

} // namespace korvik::settings
