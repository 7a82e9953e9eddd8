/*
 * Turns a log entry into JSON in two forms, compact bytes and a QJsonObject. Both set time and
 * event first, share one template for the optional keys, and add the code locations last, so a new
 * optional key belongs in that template to reach both.
 */
#include "core/diagnostics/diagnostic_entry.h"

#include "core/diagnostics/optional_fields.h"
#include "core/json/json.h"

#include <QJsonArray>

namespace korvik::diagnostics {

namespace {

// The optional keys in their fixed order, shared by both JSON forms.
template <typename Object> void putOptionalFields(Object &object, const DiagnosticEntry &entry)
{
    detail::putOptional(object, "section", entry.section);
    detail::putOptional(object, "route", entry.route);
    detail::putOptional(object, "from", entry.from);
    detail::putOptional(object, "to", entry.to);
    detail::putOptional(object, "reason", entry.reason);
    detail::putOptional(object, "errorType", entry.errorType);
}

} // namespace

QByteArray DiagnosticEntry::toJson() const
{
    json::Json json = json::Json::object();
    // The order of these assignments is the order of keys in the written line, so moving one
    // changes the log format.
    json["time"] = json::toUtf8(time);
    json["event"] = json::toUtf8(event);
    putOptionalFields(json, *this);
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
    putOptionalFields(object, *this);
    // An empty list leaves the key out instead of writing [], as in toJson().
    if (!codeLocations.isEmpty())
        object.insert(QStringLiteral("codeLocations"), QJsonArray::fromStringList(codeLocations));
    return object;
}

} // namespace korvik::diagnostics
