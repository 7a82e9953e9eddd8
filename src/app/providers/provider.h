#pragma once

// The three provider kinds:
//
//   Provider<T>        value: built synchronously at its first read, kept while the
//                      container lives, built again when a watched provider changes.
//                      A build that throws makes every read rethrow that failure.
//   FutureProvider<T>  computed once by a coroutine; readers see an AsyncValue<T> and may
//                      await the value (ProviderContainer::future, Ref::watchFuture).
//   StreamProvider<T>  follows a stream (a database watch query): the builder subscribes and
//                      pushes every value into its StreamSink, and unsubscribes in onDispose.
//
// Declare them once for the process:
//
//   inline const Provider<std::shared_ptr<ClientRepository>> clientRepositoryProvider{
//       QStringLiteral("clientRepositoryProvider"),
//       [](Ref &ref) { return std::make_shared<ClientRepository>(ref.watch(appDatabaseProvider)); }};
//
// Values are returned by copy: hold services and repositories through std::shared_ptr.
// A failed build of a value or future provider is retried by the container's retry policy
// (see retry_policy.h); a future or stream provider keeps its previous value while it
// reloads and after a failure.

#include "app/hooks/completer.h"
#include "app/providers/async_value.h"
#include "app/providers/provider_base.h"
#include "app/providers/provider_element.h"
#include "app/providers/ref.h"

#include "core/errors/errors.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace korvik::app::providers {

namespace detail {

inline std::exception_ptr disposedError()
{
    return std::make_exception_ptr(StateError(QStringLiteral("Podatak više nije dostupan.")));
}

template <typename T> class ValueElement : public ElementBase
{
public:
    using Builder = std::function<T(Ref &)>;

    ValueElement(ContainerCore &core, const ProviderBase &key, std::shared_ptr<const Builder> builder)
        : ElementBase(core, key), m_builder(std::move(builder))
    {
    }

    T current() const
    {
        if (m_error) {
            std::rethrow_exception(m_error);
        }
        return *m_value;
    }

protected:
    void performBuild(const std::shared_ptr<RefState> &state) override
    {
        Ref ref(state);
        try {
            m_value.emplace((*m_builder)(ref));
            m_error = nullptr;
        } catch (...) {
            m_value.reset();
            m_error = std::current_exception();
            buildFailed(m_error);
            return;
        }
        buildSucceeded();
    }

private:
    std::shared_ptr<const Builder> m_builder;
    std::optional<T> m_value;
    std::exception_ptr m_error;
};

template <typename T> class FutureElement : public ElementBase
{
public:
    using Builder = std::function<QCoro::Task<T>(Ref)>;

    FutureElement(ContainerCore &core, const ProviderBase &key, std::shared_ptr<const Builder> builder)
        : ElementBase(core, key), m_builder(std::move(builder))
    {
    }

    AsyncValue<T> current() const { return m_state; }

    // Completes with the value of the running computation, or at once with the last one.
    QCoro::Task<T> future()
    {
        if (!m_state.isLoading()) {
            Completer<T> done;
            if (m_state.hasError()) {
                done.fail(m_state.error());
            } else {
                done.complete(m_state.value());
            }
            return done.future();
        }
        return m_pending.future();
    }

protected:
    void performBuild(const std::shared_ptr<RefState> &state) override
    {
        const quint64 generation = ++m_generation;
        m_state = m_state.reloading();
        if (m_pending.isCompleted()) {
            m_pending = Completer<T>();
        }
        QCoro::Task<T> task;
        try {
            task = (*m_builder)(Ref(state));
        } catch (...) {
            finish(generation, std::nullopt, std::current_exception());
            return;
        }
        m_runner = run(this, m_alive, generation, m_builder, std::move(task));
    }

    void onDisposed() override
    {
        ++m_generation;
        m_pending.fail(disposedError());
    }

private:
    // `keep` holds the builder (and so the captures of an override's lambda) for as long
    // as its coroutine may still touch them.
    static QCoro::Task<> run(FutureElement *self, std::weak_ptr<int> alive, quint64 generation,
                             std::shared_ptr<const Builder> keep, QCoro::Task<T> task)
    {
        std::optional<T> value;
        std::exception_ptr error;
        try {
            value.emplace(co_await task);
        } catch (...) {
            error = std::current_exception();
        }
        keep.reset();
        if (!alive.expired()) {
            self->finish(generation, std::move(value), error);
        }
    }

    void finish(quint64 generation, std::optional<T> value, std::exception_ptr error)
    {
        if (generation != m_generation) {
            return; // a newer computation replaced this one
        }
        if (value) {
            m_state = AsyncValue<T>::data(*value);
            m_pending.complete(std::move(*value));
            buildSucceeded();
        } else {
            m_state = m_state.failedWith(error);
            m_pending.fail(error);
            buildFailed(error);
        }
        stateUpdated();
    }

    std::shared_ptr<const Builder> m_builder;
    AsyncValue<T> m_state;
    Completer<T> m_pending;
    quint64 m_generation = 0;
    QCoro::Task<> m_runner;
};

template <typename T> class StreamElement;

} // namespace detail

// The write end of a stream provider's current build. Copies share the build; once the
// provider is rebuilt or disposed, add() and addError() do nothing.
template <typename T> class StreamSink
{
public:
    void add(T value) const
    {
        if (!m_alive.expired()) {
            m_element->deliver(m_generation, std::move(value));
        }
    }
    void addError(std::exception_ptr error) const
    {
        if (!m_alive.expired()) {
            m_element->deliverError(m_generation, std::move(error));
        }
    }

private:
    friend class detail::StreamElement<T>;
    StreamSink(detail::StreamElement<T> *element, std::weak_ptr<int> alive, quint64 generation)
        : m_element(element), m_alive(std::move(alive)), m_generation(generation)
    {
    }

    detail::StreamElement<T> *m_element;
    std::weak_ptr<int> m_alive;
    quint64 m_generation;
};

namespace detail {

template <typename T> class StreamElement : public ElementBase
{
public:
    using Builder = std::function<void(Ref &, StreamSink<T>)>;

    StreamElement(ContainerCore &core, const ProviderBase &key, std::shared_ptr<const Builder> builder)
        : ElementBase(core, key), m_builder(std::move(builder))
    {
    }

    AsyncValue<T> current() const { return m_state; }

    void deliver(quint64 generation, T value)
    {
        if (generation != m_generation) {
            return;
        }
        m_state = AsyncValue<T>::data(std::move(value));
        buildSucceeded();
        stateUpdated();
    }

    void deliverError(quint64 generation, std::exception_ptr error)
    {
        if (generation != m_generation) {
            return;
        }
        m_state = m_state.failedWith(std::move(error));
        stateUpdated();
    }

protected:
    void performBuild(const std::shared_ptr<RefState> &state) override
    {
        const quint64 generation = ++m_generation;
        m_state = m_state.reloading();
        Ref ref(state);
        try {
            (*m_builder)(ref, StreamSink<T>(this, m_alive, generation));
        } catch (...) {
            const auto error = std::current_exception();
            m_state = m_state.failedWith(error);
            buildFailed(error);
        }
    }

    void onDisposed() override { ++m_generation; }

private:
    std::shared_ptr<const Builder> m_builder;
    AsyncValue<T> m_state;
    quint64 m_generation = 0;
};

} // namespace detail

template <typename T> class Provider : public ProviderBase
{
public:
    using Value = T;
    using Element = detail::ValueElement<T>;
    using Builder = typename Element::Builder;
    template <typename Key> using KeyedBuilder = std::function<T(Ref &, Key)>;

    Provider(QString name, Builder build, ProviderOptions options = {}, const void *family = nullptr)
        : ProviderBase(std::move(name), options, family), m_build(std::make_shared<const Builder>(std::move(build)))
    {
    }

    Override overrideWith(Builder build) const
    {
        return Override(*this, std::make_shared<Provider>(name(), std::move(build), options(), family()));
    }
    Override overrideWithValue(T value) const
    {
        return overrideWith([value](Ref &) { return value; });
    }

    std::unique_ptr<detail::ElementBase> createElement(detail::ContainerCore &core,
                                                       const ProviderBase &key) const override
    {
        return std::make_unique<Element>(core, key, m_build);
    }

    template <typename Key> static Builder bindKey(std::shared_ptr<const KeyedBuilder<Key>> build, Key key)
    {
        return [build, key](Ref &ref) { return (*build)(ref, key); };
    }

private:
    std::shared_ptr<const Builder> m_build;
};

template <typename T> class FutureProvider : public ProviderBase
{
public:
    using Value = AsyncValue<T>;
    using Element = detail::FutureElement<T>;
    using Builder = typename Element::Builder;
    template <typename Key> using KeyedBuilder = std::function<QCoro::Task<T>(Ref, Key)>;

    FutureProvider(QString name, Builder build, ProviderOptions options = {}, const void *family = nullptr)
        : ProviderBase(std::move(name), options, family), m_build(std::make_shared<const Builder>(std::move(build)))
    {
    }

    Override overrideWith(Builder build) const
    {
        return Override(*this, std::make_shared<FutureProvider>(name(), std::move(build), options(), family()));
    }
    // Completes at once with `value`.
    Override overrideWithValue(T value) const
    {
        return overrideWith([value](Ref) -> QCoro::Task<T> { co_return value; });
    }

    std::unique_ptr<detail::ElementBase> createElement(detail::ContainerCore &core,
                                                       const ProviderBase &key) const override
    {
        return std::make_unique<Element>(core, key, m_build);
    }

    template <typename Key> static Builder bindKey(std::shared_ptr<const KeyedBuilder<Key>> build, Key key)
    {
        return [build, key](Ref ref) { return (*build)(std::move(ref), key); };
    }

private:
    std::shared_ptr<const Builder> m_build;
};

template <typename T> class StreamProvider : public ProviderBase
{
public:
    using Value = AsyncValue<T>;
    using Element = detail::StreamElement<T>;
    using Builder = typename Element::Builder;
    template <typename Key> using KeyedBuilder = std::function<void(Ref &, Key, StreamSink<T>)>;

    StreamProvider(QString name, Builder build, ProviderOptions options = {}, const void *family = nullptr)
        : ProviderBase(std::move(name), options, family), m_build(std::make_shared<const Builder>(std::move(build)))
    {
    }

    Override overrideWith(Builder build) const
    {
        return Override(*this, std::make_shared<StreamProvider>(name(), std::move(build), options(), family()));
    }
    // A stream that delivers `value` once.
    Override overrideWithValue(T value) const
    {
        return overrideWith([value](Ref &, StreamSink<T> sink) { sink.add(value); });
    }

    std::unique_ptr<detail::ElementBase> createElement(detail::ContainerCore &core,
                                                       const ProviderBase &key) const override
    {
        return std::make_unique<Element>(core, key, m_build);
    }

    template <typename Key> static Builder bindKey(std::shared_ptr<const KeyedBuilder<Key>> build, Key key)
    {
        return [build, key](Ref &ref, StreamSink<T> sink) { (*build)(ref, key, std::move(sink)); };
    }

private:
    std::shared_ptr<const Builder> m_build;
};

} // namespace korvik::app::providers
