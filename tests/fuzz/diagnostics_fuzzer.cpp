// The diagnostics reader on arbitrary file content and the technical-data filter on an
// arbitrary object: what passes the allow-lists passes them again unchanged.

#include "core/diagnostics/diagnostic_log.h"
#include "core/diagnostics/diagnostic_sanitizer.h"
#include "fuzz_support.h"

#include <QJsonDocument>

using namespace korvik;
using namespace korvik::diagnostics;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray content = fuzz::bytes(data, size);
    for (const DiagnosticEntry &entry : DiagnosticLog::sanitizedEntries(content)) {
        const std::optional<DiagnosticEntry> again = DiagnosticSanitizer::log(entry.toJsonObject());
        fuzz::require(again == entry, "a sanitized line passes the sanitizer unchanged");
    }
    const QJsonDocument document = QJsonDocument::fromJson(content);
    if (document.isObject()) {
        const TechnicalData filtered = DiagnosticSanitizer::technical(document.object());
        fuzz::require(DiagnosticSanitizer::technical(filtered.toJsonObject()) == filtered,
                      "filtered technical data passes the filter unchanged");
    }
    return 0;
}
