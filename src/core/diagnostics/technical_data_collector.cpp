/*
 * Gathers build, system and navigation facts into a raw JSON object and returns it only after
 * DiagnosticSanitizer has filtered it. The full collection awaits the basic one, turns its result
 * back into an object, adds two optional fields and filters again.
 */
#include "core/diagnostics/technical_data_collector.h"

#include "core/diagnostics/diagnostic_sanitizer.h"
#include "core/diagnostics/navigation_diagnostics.h"

#include <QSysInfo>

namespace korvik::diagnostics {

TechnicalDataCollector::TechnicalDataCollector(Sources sources) : m_sources(std::move(sources))
{
    // The methods below use these two sources without a check, so both are filled in here.
    if (!m_sources.diagnostics)
        m_sources.diagnostics = &NavigationDiagnostics::instance();
    if (!m_sources.osVersion)
        m_sources.osVersion = &QSysInfo::prettyProductName;
}

QCoro::Task<TechnicalData> TechnicalDataCollector::basicTechnicalData() const
{
    const AppBuildInfo build = co_await m_sources.buildInfo();
    NavigationDiagnostics &diagnostics = *m_sources.diagnostics;

    QJsonObject raw;
    if (build.version())
        raw.insert(QStringLiteral("version"), *build.version());
    if (build.build())
        raw.insert(QStringLiteral("build"), *build.build());
    // This program runs on Linux; the filter accepts that name beside "Windows".
    raw.insert(QStringLiteral("platform"), QStringLiteral("Linux"));
    // The key says Windows, but the value describes whatever system the program runs on.
    raw.insert(QStringLiteral("windows_version"), m_sources.osVersion());
    raw.insert(QStringLiteral("reported_at"), formatDiagnosticTime(m_sources.clock()));
    // Section and route are read after the build information has arrived, so they show where the
    // user is by then.
    raw.insert(QStringLiteral("module"), diagnostics.currentSection());
    raw.insert(QStringLiteral("screen"), diagnostics.currentRoute());
    const std::optional<DiagnosticEntry> lastError = co_await diagnostics.lastError();
    if (lastError)
        raw.insert(QStringLiteral("last_error"), lastError->toJsonObject());
    co_return DiagnosticSanitizer::technical(raw);
}

QCoro::Task<TechnicalData> TechnicalDataCollector::collect() const
{
    const TechnicalData basic = co_await basicTechnicalData();
    QJsonObject raw = basic.toJsonObject();
    // A missing function and a function that returns nothing have the same result: the key stays
    // out.
    if (m_sources.sefEnvironment) {
        if (const auto environment = m_sources.sefEnvironment())
            raw.insert(QStringLiteral("sef_environment"), *environment);
    }
    if (m_sources.accessState) {
        if (const auto state = m_sources.accessState())
            raw.insert(QStringLiteral("access_state"), *state);
    }
    // The two values just added have not been through the first filtering, so the whole object is
    // filtered once more.
    co_return DiagnosticSanitizer::technical(raw);
}

// The key decides first: without a usable one, demo has no effect.
QString TechnicalDataCollector::sefEnvironmentLabel(bool hasUsableApiKey, bool demo)
{
    if (!hasUsableApiKey)
        return QStringLiteral("nije podešeno");
    return demo ? QStringLiteral("DEMO SEF") : QStringLiteral("SEF");
}

} // namespace korvik::diagnostics
