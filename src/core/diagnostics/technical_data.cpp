#include "core/diagnostics/technical_data.h"

#include "core/json/json.h"

namespace korvik::diagnostics {

QByteArray TechnicalData::toJson(Layout layout) const
{
    json::Json object = json::Json::object();
    object["app_name"] = json::toUtf8(appName);
    const auto put = [&object](const char *key, const std::optional<QString> &value) {
        if (value)
            object[key] = json::toUtf8(*value);
    };
    put("version", version);
    put("build", build);
    put("platform", platform);
    put("windows_version", windowsVersion);
    put("reported_at", reportedAt);
    put("module", module);
    put("screen", screen);
    put("sef_environment", sefEnvironment);
    put("access_state", accessState);
    if (lastError)
        object["last_error"] = json::parse(lastError->toJson());
    return layout == Layout::Indented ? json::toIndented(object) : json::toCompact(object);
}

QJsonObject TechnicalData::toJsonObject() const
{
    QJsonObject object{{QStringLiteral("app_name"), appName}};
    const auto put = [&object](const QString &key, const std::optional<QString> &value) {
        if (value)
            object.insert(key, *value);
    };
    put(QStringLiteral("version"), version);
    put(QStringLiteral("build"), build);
    put(QStringLiteral("platform"), platform);
    put(QStringLiteral("windows_version"), windowsVersion);
    put(QStringLiteral("reported_at"), reportedAt);
    put(QStringLiteral("module"), module);
    put(QStringLiteral("screen"), screen);
    put(QStringLiteral("sef_environment"), sefEnvironment);
    put(QStringLiteral("access_state"), accessState);
    if (lastError)
        object.insert(QStringLiteral("last_error"), lastError->toJsonObject());
    return object;
}

} // namespace korvik::diagnostics
