/*
 * Builds the switched-off SEF configuration, judges the form of an API key and composes the
 * identity text of a company.
 */
#include "features/settings/domain/sef_agency_configuration.h"

#include "core/database/rows/company.h"

#include <algorithm>

namespace korvik::settings {

SefAgencyConfiguration SefAgencyConfiguration::off(invoices::SefEnvironment environment)
{
    SefAgencyConfiguration configuration;
    configuration.environment = environment;
    return configuration;
}

bool isUsableSefApiKey(const QString &key)
{
    if (key.isEmpty() || std::any_of(key.cbegin(), key.cend(), [](QChar c) { return c.isSpace(); }))
        return false;
    const auto wrappedIn = [&key](QChar quote) {
        // The size check keeps a lone quote, whose front and back are the same character, from
        // counting as a pair.
        return key.size() >= 2 && key.front() == quote && key.back() == quote;
    };
    return !wrappedIn(QLatin1Char('"')) && !wrappedIn(QLatin1Char('\''));
}

QString sefAgencyIdentity(const database::Company &company)
{
    // The separator stays when a part is absent, so "12" with "3" differs from "1" with "23", and
    // two absent parts give "|".
    return company.taxId.value_or(QString()).trimmed() + QLatin1Char('|') +
           company.registrationNumber.value_or(QString()).trimmed();
}

} // namespace korvik::settings
