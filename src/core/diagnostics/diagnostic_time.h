#pragma once

#include <QString>

#include <chrono>
#include <optional>

namespace korvik::diagnostics {

using DiagnosticTimePoint = std::chrono::sys_time<std::chrono::microseconds>;

// UTC as ISO 8601 with six fraction digits and "Z": 2025-03-01T08:15:30.123456Z.
QString formatDiagnosticTime(DiagnosticTimePoint time);

// Reads an ISO 8601 date or date-time (with "T" or a space, optional seconds and fraction,
// optional "Z" or numeric offset; without a zone it is local time). Absent for anything
// else, including impossible dates such as 31 April.
std::optional<DiagnosticTimePoint> parseDiagnosticTime(const QString &text);

// The system clock at microsecond precision.
DiagnosticTimePoint diagnosticNow();

} // namespace korvik::diagnostics
