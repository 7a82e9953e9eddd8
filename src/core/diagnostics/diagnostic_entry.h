#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace korvik::diagnostics {

// One line of the diagnostics log, as written and as the sanitizer lets it through.
// The members are the line's keys in their fixed order.
struct DiagnosticEntry
{
    QString time;
    QString event;
    std::optional<QString> section;
    std::optional<QString> route;
    std::optional<QString> from;
    std::optional<QString> to;
    std::optional<QString> reason;
    std::optional<QString> errorType;
    QStringList codeLocations; // empty = key absent

    // Compact JSON with the keys in order; optional keys only when present.
    QByteArray toJson() const;
    // The same as an object (for feeding the sanitizer again; QJsonObject does not keep order).
    QJsonObject toJsonObject() const;

    friend bool operator==(const DiagnosticEntry &, const DiagnosticEntry &) = default;
};

} // namespace korvik::diagnostics
