#pragma once

#include <QString>

#include <optional>

namespace korvik::sef {

// The SEF environment of a company's configuration and of an invoice. Its name is what the
// preferences, `invoices.sef_import_environment` and `sef_sync_ledgers.environment` store.
enum class SefEnvironment { demo, production };

// "demo" or "production".
QString sefEnvironmentName(SefEnvironment environment);
// The environment of a stored name; absent for any other text.
std::optional<SefEnvironment> sefEnvironmentFromName(const QString &name);
// "DEMO SEF" or "SEF", as user texts write the environment.
QString sefEnvironmentLabel(SefEnvironment environment);

} // namespace korvik::sef
