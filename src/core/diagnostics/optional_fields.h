#pragma once

#include "core/json/json.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// Writers for an optional text field: the key is left out when the value is absent. Both
// JSON forms of a diagnostics record go through these so they leave out the same keys.
namespace korvik::diagnostics::detail {

inline void putOptional(json::Json &object, const char *key, const std::optional<QString> &value)
{
    if (value)
        object[key] = json::toUtf8(*value);
}

inline void putOptional(QJsonObject &object, const char *key, const std::optional<QString> &value)
{
    if (value)
        object.insert(QLatin1String(key), *value);
}

} // namespace korvik::diagnostics::detail
