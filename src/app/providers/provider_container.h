#pragma once

// ProviderContainer holds one instance per provider that was read in it. The root
// container is made at start-up with only the composition root's wiring of process-wide
// objects (KorvikApp); each open workspace gets a container of its own with the overrides of
// its database, account and user. A container has no parent: every provider read in it is
// built in it.
//
//   auto container = new ProviderContainer({appDatabaseProvider.overrideWithValue(db)});
//   auto repository = container->read(clientRepositoryProvider);
//   auto subscription = container->listen(clientsProvider, [](const AsyncValue<QList<Client>> &clients) {...});
//   Company company = co_await container->future(activeAgencyProvider);
//
// Changes are coalesced: an invalidation or a change marks dependents dirty, and the
// container rebuilds the ones that are listened to on the next turn of the event loop
// (flush() does it at once). Reading a dirty provider rebuilds it at once.
//
// Destroying the container disposes every provider, dependents before their dependencies,
// so a repository is gone before the database it uses is closed. Delete it with
// deleteLater() when that may happen inside one of its own listeners.

#include "app/providers/provider.h"
#include "app/providers/provider_family.h"
#include "app/providers/retry_policy.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

namespace korvik::app::providers {

// Keeps one listener registered; closing it (or destroying it) removes the listener, and
// an auto-disposed provider without listeners goes at the next flush. Safe to outlive the
// container.
class ProviderSubscription
{
public:
    ProviderSubscription() = default;
    ProviderSubscription(ProviderSubscription &&other) noexcept;
    ProviderSubscription &operator=(ProviderSubscription &&other) noexcept;
    ~ProviderSubscription();

    void close();
    bool isActive() const;

private:
    friend class ProviderContainer;
    ProviderSubscription(std::weak_ptr<detail::ContainerCore> core, const ProviderBase *provider, quint64 id);

    std::weak_ptr<detail::ContainerCore> m_core;
    const ProviderBase *m_provider = nullptr;
    quint64 m_id = 0;
};

struct ContainerOptions
{
    // Null: the QTimer scheduler.
    std::shared_ptr<RetryScheduler> retryScheduler;
    // Empty: defaultRetryDelay. No provider of the program sets its own.
    RetryPolicy retryPolicy;
};

class ProviderContainer : public QObject
{
    Q_OBJECT

public:
    explicit ProviderContainer(std::vector<Override> overrides = {}, ContainerOptions options = {},
                               QObject *parent = nullptr);
    ~ProviderContainer() override;

    // The value (Provider<T>) or the state (AsyncValue<T>) of a provider, building it when
    // needed. A value provider whose build failed rethrows the failure.
    template <typename P> typename P::Value read(const P &provider)
    {
        return static_cast<typename P::Element &>(core().element(provider)).current();
    }

    // Awaits the value of a future provider. The provider is kept (even an auto-disposed
    // one) until the value is there.
    template <typename T> QCoro::Task<T> future(const FutureProvider<T> &provider)
    {
        auto keep = listen(provider, [](const AsyncValue<T> &) {});
        auto &element = static_cast<typename FutureProvider<T>::Element &>(core().element(provider));
        return keepWhile(std::move(keep), element.future());
    }

    // Calls `listener` with the new value or state after every change of `provider`, and
    // once at once when `fireImmediately` is set. A value provider's listener is not called
    // for a build that failed. The provider is built if it was not.
    template <typename P, typename F>
    ProviderSubscription listen(const P &provider, F listener, bool fireImmediately = false)
    {
        auto &element = static_cast<typename P::Element &>(core().element(provider));
        auto *target = &element;
        const quint64 id = element.addListener([target, listener]() mutable {
            std::optional<typename P::Value> value;
            try {
                value.emplace(target->current());
            } catch (...) {
                return; // a failed value provider: nothing to hand over
            }
            listener(*value);
        });
        ProviderSubscription subscription(m_core, &provider, id);
        if (fireImmediately) {
            std::optional<typename P::Value> value;
            try {
                value.emplace(element.current());
            } catch (...) {
                // A failed value provider is not handed over.
            }
            if (value) {
                listener(*value);
            }
        }
        return subscription;
    }

    // Whether the provider has an instance in this container; never builds it.
    bool exists(const ProviderBase &provider) const;

    // Marks the provider stale: listened ones are rebuilt at the next flush, the others at
    // their next read. Its onDispose callbacks run before that build.
    void invalidate(const ProviderBase &provider);
    template <typename P, typename Key> void invalidate(const Family<P, Key> &family)
    {
        core().invalidateFamily(&family);
    }

    // Runs pending rebuilds and disposals of auto-disposed providers now.
    void flush();

    // Disposes every provider now (the destructor does the same). Reads throw afterwards.
    void dispose();

private:
    detail::ContainerCore &core() const { return *m_core; }

    template <typename T>
    static QCoro::Task<T> keepWhile([[maybe_unused]] ProviderSubscription keep, QCoro::Task<T> task)
    {
        co_return co_await task;
    }

    std::shared_ptr<detail::ContainerCore> m_core;
};

} // namespace korvik::app::providers
