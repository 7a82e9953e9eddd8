#pragma once

#include "app/providers/provider.h"
#include "core/diagnostics/app_build_info.h"
#include "core/diagnostics/support_diagnostics.h"
#include "core/diagnostics/technical_data_collector.h"

#include <memory>

namespace korvik::app::diagnostics {

// The build information, read once per container.
extern const providers::FutureProvider<korvik::diagnostics::AppBuildInfo> appBuildInfoProvider;

// The technical-data collector of the container it lives in (kept, no dependencies).
// The SEF environment and the access state join in once their providers exist: the
// collector's Sources take lookups that read them without starting them.
extern const providers::Provider<std::shared_ptr<const korvik::diagnostics::TechnicalDataCollector>>
    technicalDataCollectorProvider;

// The support package over the collector, the process-wide log and the native save dialog.
extern const providers::Provider<std::shared_ptr<const korvik::diagnostics::SupportDiagnostics>>
    supportDiagnosticsProvider;

} // namespace korvik::app::diagnostics
