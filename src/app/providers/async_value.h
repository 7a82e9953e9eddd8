#pragma once

// The state of a future or stream provider as its readers see it: loading, a value, a
// failure, or a mix while it recomputes. A provider that reloads or fails keeps its
// previous value, so a screen can go on showing it (hasValue() stays true).

#include "core/errors/errors.h"

#include <exception>
#include <optional>
#include <utility>

namespace korvik::app::providers {

template <typename T> class AsyncValue
{
public:
    // Loading, with no value yet.
    AsyncValue() = default;

    static AsyncValue data(T value)
    {
        AsyncValue result;
        result.m_value = std::move(value);
        result.m_loading = false;
        return result;
    }

    static AsyncValue failure(std::exception_ptr error)
    {
        AsyncValue result;
        result.m_error = std::move(error);
        result.m_loading = false;
        return result;
    }

    // True while a computation runs (first load or reload).
    bool isLoading() const { return m_loading; }
    bool hasValue() const { return m_value.has_value(); }
    // True when the last computation failed (a previous value may still be there).
    bool hasError() const { return m_error != nullptr; }
    std::exception_ptr error() const { return m_error; }

    // The value; rethrows the failure when there is none, and a StateError while loading.
    const T &value() const
    {
        if (m_value) {
            return *m_value;
        }
        if (m_error) {
            std::rethrow_exception(m_error);
        }
        throw StateError(QStringLiteral("Podaci se još učitavaju."));
    }
    const T *valueOrNull() const { return m_value ? &*m_value : nullptr; }

    // The same state, loading again, keeping the value and the failure.
    AsyncValue reloading() const
    {
        AsyncValue result = *this;
        result.m_loading = true;
        return result;
    }
    // A failure that keeps the previous value.
    AsyncValue failedWith(std::exception_ptr error) const
    {
        AsyncValue result = *this;
        result.m_error = std::move(error);
        result.m_loading = false;
        return result;
    }

private:
    std::optional<T> m_value;
    std::exception_ptr m_error;
    bool m_loading = true;
};

} // namespace korvik::app::providers
