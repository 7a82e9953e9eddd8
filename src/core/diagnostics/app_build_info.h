#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace korvik::diagnostics {

// The program's version and build number, as the build system stamped them. Both absent
// stands for missing build information.
class AppBuildInfo
{
public:
    AppBuildInfo() = default;

    // Keeps the version only when it is digits.digits.digits with an optional "-" or "."
    // suffix (at most 40 characters), the build only when it is 1 to 20 digits.
    static AppBuildInfo fromPackage(const QString &version, const QString &build);
    // The stamped values of this build; never fails.
    static QCoro::Task<AppBuildInfo> load();

    const std::optional<QString> &version() const noexcept { return m_version; }
    const std::optional<QString> &build() const noexcept { return m_build; }
    QString versionLabel() const;
    QString buildLabel() const;

    friend bool operator==(const AppBuildInfo &, const AppBuildInfo &) = default;

private:
    std::optional<QString> m_version;
    std::optional<QString> m_build;
};

} // namespace korvik::diagnostics
