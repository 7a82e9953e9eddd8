#include "core/diagnostics/app_build_info.h"

#include "core/diagnostics/diagnostic_sanitizer.h"

#include <QJsonObject>

#ifndef KORVIK_APP_VERSION
#error "KORVIK_APP_VERSION must be set by CMake"
#endif
#ifndef KORVIK_APP_BUILD_NUMBER
#error "KORVIK_APP_BUILD_NUMBER must be set by CMake"
#endif

namespace korvik::diagnostics {

AppBuildInfo AppBuildInfo::fromPackage(const QString &version, const QString &build)
{
    // The technical-data filter holds the one definition of an acceptable version and build.
    const TechnicalData checked = DiagnosticSanitizer::technical(
        QJsonObject{{QStringLiteral("version"), version}, {QStringLiteral("build"), build}});
    AppBuildInfo info;
    info.m_version = checked.version;
    info.m_build = checked.build;
    return info;
}

QCoro::Task<AppBuildInfo> AppBuildInfo::load()
{
    // The values are compiled in, so there is nothing to wait for and nothing to time out.
    co_return fromPackage(QStringLiteral(KORVIK_APP_VERSION), QStringLiteral(KORVIK_APP_BUILD_NUMBER));
}

QString AppBuildInfo::versionLabel() const
{
    return QStringLiteral("Verzija ") + m_version.value_or(QStringLiteral("nije dostupna"));
}

QString AppBuildInfo::buildLabel() const
{
    return QStringLiteral("Build ") + m_build.value_or(QStringLiteral("nije dostupan"));
}

} // namespace korvik::diagnostics
