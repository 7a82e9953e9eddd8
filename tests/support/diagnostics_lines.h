/*
 * Turns the diagnostics log, one JSON object per line, into short text that tests can compare: an
 * entry with event "open", from "a" and reason "b" becomes open|from=a|reason=b, the absent "to"
 * being left out.
 */
#pragma once

#include "core/diagnostics/navigation_diagnostics.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

// The events the process-wide diagnostics wrote so far, as "event|from|to|reason" lines.
inline QStringList diagnosticsLines()
{
    const auto path = korvik::diagnostics::NavigationDiagnostics::instance().logFilePath();
    QStringList lines;
    if (!path)
        return lines;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    while (!file.atEnd()) {
        // A line that does not parse yields an empty object, so it shows up as an empty string and
        // is not skipped.
        const QJsonObject entry = QJsonDocument::fromJson(file.readLine()).object();
        QStringList parts{entry.value(QLatin1StringView("event")).toString()};
        for (const char *key : {"from", "to", "reason"}) {
            if (entry.contains(QLatin1StringView(key)))
                parts << QLatin1StringView(key) + QLatin1Char('=') + entry.value(QLatin1StringView(key)).toString();
        }
        lines << parts.join(QLatin1Char('|'));
    }
    return lines;
}
