#pragma once

// What every row type and companion of the workspace tables shares: the optional field of a
// companion and the value serializer of the JSON forms.

#include "core/errors/errors.h"

#include <concepts>
#include <optional>
#include <type_traits>
#include <utility>

namespace korvik::database {

// How a row's JSON form writes its date-times. The default writes integer milliseconds since
// the epoch; the backup document passes the serializer that writes ISO-8601 local text.
struct ValueSerializer
{
    bool dateTimesAsText = false;

    static ValueSerializer isoText() { return ValueSerializer{true}; }
};

namespace detail {

template <class T> struct NullableInner
{
    using type = void;
};
template <class T> struct NullableInner<std::optional<T>>
{
    using type = T;
};

// A field value that converts without loss: integers for integer columns, bool for boolean
// columns, so 12.5 cannot silently become 12 para and 1 cannot become true.
template <class T, class U>
concept Lossless = std::constructible_from<T, U> &&
    (!std::is_arithmetic_v<T> || (std::same_as<T, bool> && std::same_as<std::remove_cvref_t<U>, bool>) ||
     (!std::same_as<T, bool> && std::is_integral_v<std::remove_cvref_t<U>> &&
      !std::same_as<std::remove_cvref_t<U>, bool>));

// A nullable field also takes std::nullopt (a present null) or a whole std::optional.
template <class T, class U>
concept FieldValue = (std::is_void_v<typename NullableInner<T>::type> && Lossless<T, U>) ||
                     (!std::is_void_v<typename NullableInner<T>::type> &&
                      (std::same_as<std::remove_cvref_t<U>, T> ||
                       std::same_as<std::remove_cvref_t<U>, std::nullopt_t> ||
                       Lossless<typename NullableInner<T>::type, U>));

} // namespace detail

// One field of a companion: absent (the column is not written: its SQL default applies on
// insert, the stored value stays on update) or present with a value. For a nullable column
// the value is a std::optional, so a present null writes SQL NULL:
//
//     CatalogItemsCompanion c{.priceMinor = std::nullopt}; // clears the price
//     CatalogItemsCompanion d{.priceMinor = qint64(1200)}; // sets it
//     CatalogItemsCompanion e{};                           // leaves it as it is
template <class T> class Value
{
public:
    Value() = default;

    template <class U = T>
    requires(detail::FieldValue<T, U> && !std::same_as<std::remove_cvref_t<U>, Value>)
        Value(U &&value) // NOLINT(google-explicit-constructor): companions are written field = value
        : m_value(std::in_place, std::forward<U>(value))
    {
    }

    static Value absent() { return Value(); }

    bool isPresent() const noexcept { return m_value.has_value(); }
    const T &value() const
    {
        if (!m_value) {
            throw StateError(TechnicalText(QStringLiteral("An absent companion field has no value.")));
        }
        return *m_value;
    }

    friend bool operator==(const Value &, const Value &) = default;

private:
    std::optional<T> m_value;
};

} // namespace korvik::database
