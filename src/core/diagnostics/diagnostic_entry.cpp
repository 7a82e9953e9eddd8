#include "core/diagnostics/diagnostic_entry.h"

#include "core/json/json.h"

#include <QJsonArray>

namespace korvik::diagnostics {

namespace {

void putOptional(json::Json &object, const char *key, const std::optional<QString> &value)
{
    if (value)
        object[key] = json::toUtf8(*value);
}

} // namespace

QByteArray DiagnosticEntry::toJson() const
{
    json::Json json = json::Json::object();
    json["time"] = json::toUtf8(time);
    json["event"] = json::toUtf8(event);
    putOptional(json, "section", section);
    putOptional(json, "route", route);
    putOptional(json, "from", from);
    putOptional(json, "to", to);
    putOptional(json, "reason", reason);
    putOptional(json, "errorType", errorType);
    if (!codeLocations.isEmpty()) {
        json::Json locations = json::Json::array();
        for (const QString &location : codeLocations)
            locations.push_back(json::toUtf8(location));
        json["codeLocations"] = std::move(locations);
    }
    return json::toCompact(json);
}

QJsonObject DiagnosticEntry::toJsonObject() const
{
    QJsonObject object{{QStringLiteral("time"), time}, {QStringLiteral("event"), event}};
    const auto put = [&object](const QString &key, const std::optional<QString> &value) {
        if (value)
            object.insert(key, *value);
    };
    put(QStringLiteral("section"), section);
    put(QStringLiteral("route"), route);
    put(QStringLiteral("from"), from);
    put(QStringLiteral("to"), to);
    put(QStringLiteral("reason"), reason);
    put(QStringLiteral("errorType"), errorType);
    if (!codeLocations.isEmpty())
        object.insert(QStringLiteral("codeLocations"), QJsonArray::fromStringList(codeLocations));
    return object;
}

} // namespace korvik::diagnostics
