#include "core/diagnostics/diagnostic_entry.h"

#include "core/diagnostics/ordered_json.h"

#include <QJsonArray>

namespace korvik::diagnostics {

namespace {

void putOptional(OrderedJson &json, const char *key, const std::optional<QString> &value)
{
    if (value)
        json[key] = toStd(*value);
}

} // namespace

QByteArray DiagnosticEntry::toJson() const
{
    OrderedJson json = OrderedJson::object();
    json["time"] = toStd(time);
    json["event"] = toStd(event);
    putOptional(json, "section", section);
    putOptional(json, "route", route);
    putOptional(json, "from", from);
    putOptional(json, "to", to);
    putOptional(json, "reason", reason);
    putOptional(json, "errorType", errorType);
    if (!codeLocations.isEmpty()) {
        OrderedJson locations = OrderedJson::array();
        for (const QString &location : codeLocations)
            locations.push_back(toStd(location));
        json["codeLocations"] = std::move(locations);
    }
    return dumpJson(json, -1);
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
