#pragma once

// What a provider's builder gets: access to the other providers of its container.
//
//   watch(p)        the value (or AsyncValue) of p, and p becomes a dependency of this build:
//                   when p changes or is invalidated, this provider is built again
//   read(p)         the same without the dependency
//   watchFuture(p)  awaits the value of the future provider p; this provider is built again
//                   when p starts a new computation (not when it merely completes)
//   onDispose(f)    f runs before the next build and when the provider is disposed
//
// Dependencies are recorded per build: a build that no longer watches p no longer depends
// on it. A Ref is a cheap handle; future builders take it by value (coroutine parameters
// must not be references). After its build was torn down (a rebuild or a disposal) every
// use of it throws StateError, so a coroutine that outlived its provider stops at its next
// access.

#include "app/providers/provider_element.h"

#include "core/errors/errors.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace korvik::app::providers {

template <typename T> class FutureProvider;

class Ref
{
public:
    explicit Ref(std::shared_ptr<detail::RefState> state) : m_state(std::move(state)) {}

    // True while the build this Ref belongs to is current.
    bool mounted() const { return m_state && m_state->element; }

    template <typename P> typename P::Value watch(const P &provider) const
    {
        auto &self = element();
        auto &dependency = self.core().dependOn(self, provider, detail::DependencyKind::State);
        return passingOn([&] { return static_cast<typename P::Element &>(dependency).current(); });
    }

    template <typename P> typename P::Value read(const P &provider) const
    {
        auto &dependency = element().core().element(provider);
        return passingOn([&] { return static_cast<typename P::Element &>(dependency).current(); });
    }

    template <typename T> QCoro::Task<T> watchFuture(const FutureProvider<T> &provider) const
    {
        auto &self = element();
        auto &dependency = self.core().dependOn(self, provider, detail::DependencyKind::Rebuild);
        return passOn(m_state, static_cast<typename FutureProvider<T>::Element &>(dependency).future());
    }

    void onDispose(std::function<void()> disposer) const
    {
        element();
        m_state->disposers.push_back(std::move(disposer));
    }

    void invalidate(const ProviderBase &provider) const { element().core().invalidate(provider); }
    void invalidateSelf() const { element().markDirty(); }

private:
    detail::ElementBase &element() const
    {
        if (!mounted()) {
            throw StateError(QStringLiteral("Podatak više nije dostupan."));
        }
        return *m_state->element;
    }

    template <typename F> auto passingOn(F &&get) const
    {
        try {
            return get();
        } catch (...) {
            m_state->passedOn.push_back(std::current_exception());
            throw;
        }
    }

    template <typename T> static QCoro::Task<T> passOn(std::shared_ptr<detail::RefState> state, QCoro::Task<T> task)
    {
        try {
            co_return co_await task;
        } catch (...) {
            state->passedOn.push_back(std::current_exception());
            throw;
        }
    }

    std::shared_ptr<detail::RefState> m_state;
};

} // namespace korvik::app::providers
