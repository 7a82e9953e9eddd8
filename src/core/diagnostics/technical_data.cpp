#include "core/diagnostics/technical_data.h"

#include "core/diagnostics/ordered_json.h"

#include <QJsonDocument>

namespace korvik::diagnostics {

QByteArray TechnicalData::toJson(int indent) const
{
    OrderedJson json = OrderedJson::object();
    json["app_name"] = toStd(appName);
    const auto put = [&json](const char *key, const std::optional<QString> &value) {
        if (value)
            json[key] = toStd(*value);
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
        json["last_error"] = OrderedJson::parse(lastError->toJson().toStdString());
    return dumpJson(json, indent);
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
