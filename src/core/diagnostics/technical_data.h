#pragma once

#include "core/diagnostics/diagnostic_entry.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace korvik::diagnostics {

// The technical picture handed to support, after the allow-list filter
// (DiagnosticSanitizer::technical). The members are the keys in their fixed order.
struct TechnicalData
{
    QString appName = QStringLiteral("Trevalo - Korvik");
    std::optional<QString> version;
    std::optional<QString> build;
    std::optional<QString> platform;
    std::optional<QString> windowsVersion;
    std::optional<QString> reportedAt;
    std::optional<QString> module;
    std::optional<QString> screen;
    std::optional<QString> sefEnvironment;
    std::optional<QString> accessState;
    std::optional<DiagnosticEntry> lastError;

    enum class Layout { Compact, Indented };
    // JSON with the keys "app_name", "version", ... in order; indented by two spaces per level.
    QByteArray toJson(Layout layout = Layout::Compact) const;
    // The same keys as an object, the raw form the filter and the collector merge.
    QJsonObject toJsonObject() const;

    friend bool operator==(const TechnicalData &, const TechnicalData &) = default;
};

} // namespace korvik::diagnostics
