// The decimal reader of every number the user types, on arbitrary text; the first byte
// picks the scale. A value read at a scale must read again from its plain digits.

#include "core/errors/errors.h"
#include "core/formatters/currency_formatter.h"
#include "fuzz_support.h"

using namespace korvik;

namespace {

// The scaled integer as plain text with a decimal point before its last `scale` digits.
QString plainDecimal(qint64 value, int scale)
{
    const quint64 magnitude = value < 0 ? 0 - quint64(value) : quint64(value);
    QString digits = QString::number(magnitude).rightJustified(scale + 1, QLatin1Char('0'));
    digits.insert(digits.size() - scale, QLatin1Char('.'));
    return value < 0 ? QLatin1Char('-') + digits : digits;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const int scale = 1 + data[0] % 18;
    const QString text = fuzz::text(data + 1, size - 1);
    const std::optional<qint64> value = formatters::parseDecimalToMinor(text, scale);
    if (value) {
        fuzz::require(formatters::parseDecimalToMinor(plainDecimal(*value, scale), scale) == value,
                      "a read value reads again from its plain digits");
        (void)formatters::formatRsd(*value);
    }
    return 0;
}
