// The date-time readers on arbitrary text: ISO text, both JSON writings and the
// diagnostics time filter. What reads must write and read back as the same instant.

#include "core/diagnostics/diagnostic_time.h"
#include "core/errors/errors.h"
#include "core/time/date_time.h"
#include "fuzz_support.h"

using namespace korvik;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = fuzz::text(data, size);
    try {
        const DateTime value = DateTime::parseIso(text);
        fuzz::require(DateTime::parseIso(value.toIsoString()) == value, "ISO text reads back as the same value");
        fuzz::require(DateTime::fromJson(value.toJson(DateTime::JsonForm::IsoText)) == value,
                      "the backup writing reads back as the same value");
        (void)value.toJson();
        (void)value.toString();
        (void)value.date();
    } catch (const Error &) {
    }
    try {
        (void)DateTime::fromJson(json::parse(fuzz::bytes(data, size)));
    } catch (const Error &) {
    }
    if (const auto moment = diagnostics::parseDiagnosticTime(text)) {
        const QString written = diagnostics::formatDiagnosticTime(*moment);
        fuzz::require(diagnostics::parseDiagnosticTime(written) == moment, "a diagnostics time reads back unchanged");
    }
    return 0;
}
