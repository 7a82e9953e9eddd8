#include "core/diagnostics/diagnostic_log.h"
#include "core/diagnostics/diagnostic_sanitizer.h"
#include "core/diagnostics/navigation_diagnostics.h"

#include <QJsonDocument>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace korvik::diagnostics;

namespace {

// The UI thread's cost of one navigation event: the line made and queued; the writer thread
// appends and flushes it to disk.
void writeNavigationEvent(benchmark::State &state)
{
    QTemporaryDir dir;
    NavigationDiagnostics diagnostics;
    diagnostics.initializeIn(dir.path());
    for (auto _ : state) {
        DiagnosticEventFields fields;
        fields.from = QStringLiteral("invoices/1:PageRoute");
        fields.to = QStringLiteral("invoices/2:PageRoute");
        fields.reason = QLatin1StringView("navigator_observer");
        diagnostics.event(QLatin1StringView("navigation.push"), std::move(fields));
    }
}
BENCHMARK(writeNavigationEvent);

// The support package reads up to two full files of lines through the sanitizer.
void sanitizeLine(benchmark::State &state)
{
    const QJsonValue line =
        QJsonDocument::fromJson(
            R"({"time":"2025-03-01T08:15:30.123456Z","event":"navigation.push","section":"invoices",)"
            R"("route":"invoices/2:PageRoute","from":"invoices/1:PageRoute","to":"invoices/2:PageRoute",)"
            R"("reason":"navigator_observer"})")
            .object();
    for (auto _ : state)
        benchmark::DoNotOptimize(DiagnosticSanitizer::log(line));
}
BENCHMARK(sanitizeLine);

} // namespace

BENCHMARK_MAIN();
