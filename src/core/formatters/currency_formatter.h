#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace korvik::formatters {

// Money in minor units as Serbian display text: "1.234,56 RSD" with a no-break space
// (U+00A0) before the code, always two decimals, "-" in front of a negative amount.
// Formatted digit by digit from the integer, so no amount is ever rounded.
QString formatRsd(qint64 amountMinor);
// The same form with the given code in place of "RSD"; no symbol or digit count is looked
// up for the code.
QString formatCurrency(qint64 amountMinor, const QString &currencyCode);

// What the user typed, as an integer scaled by 10^scale: money (2), quantities (3), unit
// prices (4), exchange rates (6). A comma, when present, is the decimal mark and every "."
// a thousands separator; else "." is the decimal mark. Spaces are dropped. Absent for
// anything unusable: more decimals than the scale (never rounded), signs other than a
// leading "-", other white space, or a value that does not fit 64 bits once scaled.
// Throws ArgumentError for a scale outside 1..18.
std::optional<qint64> parseDecimalToMinor(const QString &text, int scale = 2);

} // namespace korvik::formatters
