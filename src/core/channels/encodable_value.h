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
// Ordered by value so that two maps with the same entries compare equal whatever order
// their entries arrived in.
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

QDebug operator<<(QDebug debug, const EncodableValue &value);

} // namespace korvik::channels
