/*
 * Defines the providers that supply build information, technical data and the support package. The
 * support package depends on the collector provider, while the log and the save dialog are reached
 * directly.
 */
#include "app/diagnostics/diagnostics_providers.h"

#include "core/diagnostics/navigation_diagnostics.h"
#include "core/files/file_save.h"
#include "core/files/file_save_native.h"

namespace korvik::app::diagnostics {

using korvik::diagnostics::AppBuildInfo;
using korvik::diagnostics::DiagnosticEntry;
using korvik::diagnostics::NavigationDiagnostics;
using korvik::diagnostics::SupportDiagnostics;
using korvik::diagnostics::TechnicalData;
using korvik::diagnostics::TechnicalDataCollector;

// Loading is a coroutine, so readers see the result as an asynchronous state that can also be an
// error.
const providers::FutureProvider<AppBuildInfo> appBuildInfoProvider{
    QStringLiteral("appBuildInfoProvider"),
    [](providers::Ref) -> QCoro::Task<AppBuildInfo> { co_return co_await AppBuildInfo::load(); }};

const providers::Provider<std::shared_ptr<const TechnicalDataCollector>> technicalDataCollectorProvider{
    QStringLiteral("technicalDataCollectorProvider"),
    [](providers::Ref &) { return std::make_shared<const TechnicalDataCollector>(TechnicalDataCollector::Sources()); }};

const providers::Provider<std::shared_ptr<const SupportDiagnostics>> supportDiagnosticsProvider{
    QStringLiteral("supportDiagnosticsProvider"), [](providers::Ref &ref) {
        std::shared_ptr<const TechnicalDataCollector> collector = ref.watch(technicalDataCollectorProvider);
        // Both lambdas defer their work: data and log entries are gathered when the package asks
        // for them, not when it is built. Capturing the shared pointer by value keeps the
        // collector alive as long as the lambda.
        return std::make_shared<const SupportDiagnostics>(
            [collector] { return collector->collect(); },
            [] { return NavigationDiagnostics::instance().sanitizedEntries(); }, files::FileSave(&files::saveAs));
    }};

} // namespace korvik::app::diagnostics
