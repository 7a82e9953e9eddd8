#pragma once

#include <QByteArray>
#include <QLatin1String>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <variant>
#include <vector>

class QDebug;

namespace korvik::channels {

class EncodableValue;

using EncodableList = std::vector<EncodableValue>;
// Ordered by value (operator< below) so that two maps with the same entries compare equal
// whatever order their entries arrived in, and are written in that order.
using EncodableMap = std::map<EncodableValue, EncodableValue>;

using EncodableVariant = std::variant<std::monostate, bool, std::int32_t, std::int64_t, double, QString, QByteArray,
                                      std::vector<std::int32_t>, std::vector<std::int64_t>, std::vector<float>,
                                      std::vector<double>, EncodableList, EncodableMap>;

// One value that crosses a channel. The alternative held is the wire type: a QByteArray
// is a byte list, int32 and int64 are distinct (the codec still writes an int64 that
// fits 32 bits as int32, so read integers with toInteger()).
class EncodableValue : public EncodableVariant
{
public:
    using EncodableVariant::EncodableVariant;
    using EncodableVariant::operator=;

    EncodableValue() = default;
    // A literal is read as UTF-8 text; explicit, so that it is never taken for a bool.
    explicit EncodableValue(const char *text) : EncodableVariant(QString::fromUtf8(text)) {}
    explicit EncodableValue(QLatin1String text) : EncodableVariant(QString(text)) {}

    bool isNull() const noexcept { return std::holds_alternative<std::monostate>(*this); }

    // Either integer width as 64 bits; empty for any other type.
    std::optional<std::int64_t> toInteger() const noexcept;
    // The string, or empty when the value is not one.
    std::optional<QString> toString() const;
};

// The order of map keys: by type, except that both integer widths are one type ordered by
// value (at the same value int32 first). The codec writes an int64 that fits as int32, so
// ordering by width would put that key elsewhere once it is read back; by value, a map is
// written in the order it reads back in, and decoding and encoding again changes no byte.
bool operator<(const EncodableValue &left, const EncodableValue &right);

QDebug operator<<(QDebug debug, const EncodableValue &value);

} // namespace korvik::channels
