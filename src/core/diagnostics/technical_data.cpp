/*
 * Turns the technical data into JSON in two forms, ordered bytes for output and a QJsonObject for
 * merging and filtering. One template writes the optional text keys for both, so a key added there
 * appears in both forms.
 */
#include "core/diagnostics/technical_data.h"

#include "core/diagnostics/optional_fields.h"
#include "core/json/json.h"

namespace korvik::diagnostics {

namespace {

// The optional text keys in their fixed order, shared by both JSON forms.
template <typename Object> void putOptionalFields(Object &object, const TechnicalData &data)
{
    // The type of object selects the overload. An absent value leaves its key out and is not
    // written as null.
    detail::putOptional(object, "version", data.version);
    detail::putOptional(object, "build", data.build);
    detail::putOptional(object, "platform", data.platform);
    detail::putOptional(object, "windows_version", data.windowsVersion);
    detail::putOptional(object, "reported_at", data.reportedAt);
    detail::putOptional(object, "module", data.module);
    detail::putOptional(object, "screen", data.screen);
    detail::putOptional(object, "sef_environment", data.sefEnvironment);
    detail::putOptional(object, "access_state", data.accessState);
}

} // namespace

QByteArray TechnicalData::toJson(Layout layout) const
{
    json::Json object = json::Json::object();
    object["app_name"] = json::toUtf8(appName);
    putOptionalFields(object, *this);
    // Parsed from the entry's own JSON text, which keeps its key order; going through QJsonObject
    // would sort the keys.
    if (lastError)
        object["last_error"] = json::parse(lastError->toJson());
    return layout == Layout::Indented ? json::toIndented(object) : json::toCompact(object);
}

QJsonObject TechnicalData::toJsonObject() const
{
    QJsonObject object{{QStringLiteral("app_name"), appName}};
    putOptionalFields(object, *this);
    if (lastError)
        object.insert(QStringLiteral("last_error"), lastError->toJsonObject());
    return object;
}

} // namespace korvik::diagnostics
