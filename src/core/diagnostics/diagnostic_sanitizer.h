#pragma once

#include "core/diagnostics/diagnostic_entry.h"
#include "core/diagnostics/technical_data.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

namespace korvik::diagnostics {

// The allow-list filter between the local log and anything that leaves the machine. Every
// function accepts any value and never throws; whatever is not on a list is dropped.
class DiagnosticSanitizer
{
public:
    // A log line: absent unless "event" is on the event list and "time" is a date-time;
    // other keys are kept only when their value is on its list.
    static std::optional<DiagnosticEntry> log(const QJsonValue &value);
    // A section name, an access or lifecycle state name, "none", or a route identifier
    // "<section>/<n>:<route kind>" of at most 100 characters.
    static std::optional<QString> route(const QJsonValue &value);
    // The moment as UTC ISO 8601 text (six fraction digits, "Z"); absent for anything that is
    // not a date-time text of at most 40 characters.
    static std::optional<QString> timestamp(const QJsonValue &value);
    // The technical data with only the keys and values its table accepts.
    static TechnicalData technical(const QJsonObject &raw);
    // "Windows <version> (Build <n>)", a plain "Windows <version>", or absent.
    static std::optional<QString> windowsVersion(const QJsonValue &value);

    // "src/" + an area + any subfolders + a stem + ".cpp:<line>:<column>". The stems pin
    // where those classes' sources live: moving one out of the areas drops its locations.
    static bool isAllowedCodeLocation(const QString &location);
    static const QStringList &codeLocationAreas();
    static const QStringList &codeLocationStems();

    static const QStringList &events();
    static const QStringList &sections();
    static const QStringList &stateNames();
    static const QStringList &reasons();
    static const QStringList &failureKinds();
    static const QStringList &routeKinds();
    static const QStringList &routeResultTypes();
};

} // namespace korvik::diagnostics
