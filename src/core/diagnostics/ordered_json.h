#pragma once

// Private to the diagnostics library: the log line and the technical data fix their key
// order, which QJsonObject (sorted keys) cannot keep.

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

namespace korvik::diagnostics {

using OrderedJson = nlohmann::ordered_json;

inline std::string toStd(const QString &text)
{
    return text.toStdString();
}

// indent < 0 gives the compact form. Broken UTF-8 cannot occur from QString input, but a
// replacement character is better than an exception in code that must never fail.
inline QByteArray dumpJson(const OrderedJson &json, int indent)
{
    const std::string dumped = json.dump(indent, ' ', false, OrderedJson::error_handler_t::replace);
    return QByteArray(dumped.data(), static_cast<qsizetype>(dumped.size()));
}

} // namespace korvik::diagnostics
