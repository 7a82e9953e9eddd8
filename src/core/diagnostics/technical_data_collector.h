#pragma once

#include "core/diagnostics/app_build_info.h"
#include "core/diagnostics/diagnostic_time.h"
#include "core/diagnostics/technical_data.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace korvik::diagnostics {

class NavigationDiagnostics;

// Gathers the technical data for the support package and for feedback reports, always
// through the allow-list filter.
class TechnicalDataCollector
{
public:
    struct Sources
    {
        NavigationDiagnostics *diagnostics = nullptr; // the process-wide instance when null
        std::function<QCoro::Task<AppBuildInfo>()> buildInfo = &AppBuildInfo::load;
        std::function<DiagnosticTimePoint()> clock = &diagnosticNow;
        std::function<QString()> osVersion; // QSysInfo's description when empty
        // Read the SEF set-up and the access state only as they are now, without starting
        // anything; absent when that state does not exist yet.
        std::function<std::optional<QString>()> sefEnvironment;
        std::function<std::optional<QString>()> accessState;
    };

    explicit TechnicalDataCollector(Sources sources);

    // Build information, platform, operating system, time, current section and route, and
    // the last failure; no SEF or account fields.
    QCoro::Task<TechnicalData> basicTechnicalData() const;
    // The basic data plus the SEF environment and the access state where known.
    QCoro::Task<TechnicalData> collect() const;

    // "nije podešeno" without a usable key, else "DEMO SEF" or "SEF".
    static QString sefEnvironmentLabel(bool hasUsableApiKey, bool demo);

private:
    Sources m_sources;
};

} // namespace korvik::diagnostics
