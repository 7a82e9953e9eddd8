/*
 * Gives the channel value type its integer and string readers, its map-key order and its debug
 * text. The comparison ranks by type first and then lets the integer reader compare both widths by
 * number. For lists and maps the variant's own comparison comes back into this operator for each
 * element, so one rule holds at every depth; the debug printer recurses through its own operator
 * in the same way.
 */
#include "core/channels/encodable_value.h"

#include <QDebug>

namespace korvik::channels {

std::optional<std::int64_t> EncodableValue::toInteger() const noexcept
{
    if (const auto *small = std::get_if<std::int32_t>(this))
        return *small;
    if (const auto *large = std::get_if<std::int64_t>(this))
        return *large;
    return std::nullopt;
}

std::optional<QString> EncodableValue::toString() const
{
    if (const auto *text = std::get_if<QString>(this))
        return *text;
    return std::nullopt;
}

namespace {

// The two integer widths tie here: int32 is alternative 2 and int64 alternative 3, yet both rank
// 2, while a double keeps its 4.
std::size_t orderRank(const EncodableValue &value)
{
    const std::size_t index = value.index();
    return std::holds_alternative<std::int64_t>(value) ? EncodableVariant(std::int32_t(0)).index() : index;
}

} // namespace

// A NaN is neither less nor greater than any other double and would count as equivalent to each of
// them, so values used as map keys must not contain one.
bool operator<(const EncodableValue &left, const EncodableValue &right)
{
    const std::size_t leftRank = orderRank(left);
    const std::size_t rightRank = orderRank(right);
    if (leftRank != rightRank)
        return leftRank < rightRank;
    if (const auto leftInteger = left.toInteger()) {
        // Equal ranks mean the right side is an integer as well, so this optional is never empty.
        const std::int64_t rightInteger = *right.toInteger();
        // int64 4 sorts before int32 5 by number. int32 5 and int64 5 tie and fall back to the
        // variant index, so they stay two distinct keys.
        return *leftInteger != rightInteger ? *leftInteger < rightInteger : left.index() < right.index();
    }
    // The same type: its own order, which reaches this one again for the elements of lists
    // and the entries of maps.
    return static_cast<const EncodableVariant &>(left) < static_cast<const EncodableVariant &>(right);
}

namespace {

template <typename T> void writeNumbers(QDebug &debug, const char *name, const std::vector<T> &numbers)
{
    debug << name << "[";
    for (std::size_t i = 0; i < numbers.size(); ++i)
        debug << (i ? ", " : "") << numbers[i];
    debug << "]";
}

} // namespace

QDebug operator<<(QDebug debug, const EncodableValue &value)
{
    // Restores the caller's spacing on return, because nospace() changes the stream that the
    // caller shares.
    const QDebugStateSaver saver(debug);
    debug.nospace();
    std::visit(
        [&debug](const auto &held) {
            using T = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                debug << "null";
            } else if constexpr (std::is_same_v<T, bool>) {
                debug << (held ? "true" : "false");
            } else if constexpr (std::is_same_v<T, std::int32_t>) {
                debug << "int32(" << held << ")";
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                debug << "int64(" << held << ")";
            } else if constexpr (std::is_same_v<T, double>) {
                debug << "double(" << held << ")";
            } else if constexpr (std::is_same_v<T, QString>) {
                debug << held;
            } else if constexpr (std::is_same_v<T, QByteArray>) {
                debug << "bytes(" << held.toHex() << ")";
            } else if constexpr (std::is_same_v<T, std::vector<std::int32_t>>) {
                writeNumbers(debug, "int32", held);
            } else if constexpr (std::is_same_v<T, std::vector<std::int64_t>>) {
                writeNumbers(debug, "int64", held);
            } else if constexpr (std::is_same_v<T, std::vector<float>>) {
                writeNumbers(debug, "float32", held);
            } else if constexpr (std::is_same_v<T, std::vector<double>>) {
                writeNumbers(debug, "float64", held);
            } else if constexpr (std::is_same_v<T, EncodableList>) {
                debug << "[";
                for (std::size_t i = 0; i < held.size(); ++i)
                    debug << (i ? ", " : "") << held[i];
                debug << "]";
            } else {
                // The map is the one alternative left for this branch.
                debug << "{";
                bool first = true;
                for (const auto &[key, item] : held) {
                    debug << (first ? "" : ", ") << key << ": " << item;
                    first = false;
                }
                debug << "}";
            }
        },
        static_cast<const EncodableVariant &>(value));
    return debug;
}

} // namespace korvik::channels
