/*
 * Converts the two SEF environments to their stored names and user labels, and stored names back
 * to environments.
 */
#include "features/sef/domain/sef_environment.h"

namespace korvik::sef {

QString sefEnvironmentName(SefEnvironment environment)
{
    return environment == SefEnvironment::production ? QStringLiteral("production") : QStringLiteral("demo");
}

// The match is exact and case-sensitive: "demo" is accepted, while "Demo" or "demo " gives nullopt
// instead of a default environment.
std::optional<SefEnvironment> sefEnvironmentFromName(const QString &name)
{
    if (name == QLatin1String("demo"))
        return SefEnvironment::demo;
    if (name == QLatin1String("production"))
        return SefEnvironment::production;
    return std::nullopt;
}

QString sefEnvironmentLabel(SefEnvironment environment)
{
    return environment == SefEnvironment::production ? QStringLiteral("SEF") : QStringLiteral("DEMO SEF");
}

} // namespace korvik::sef
