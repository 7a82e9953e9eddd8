#pragma once

// Internals of the container: one element per provider instance, and the container core
// that owns the elements and their dependency graph. Not for use outside providers/.

#include "app/providers/provider_base.h"
#include "app/providers/retry_policy.h"

#include <QtGlobal>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

class QObject;

namespace korvik::app::providers::detail {

enum class DependencyKind {
    State,   // every change of the dependency rebuilds the dependent (watch)
    Rebuild, // only a new computation does (awaiting a future provider's value)
};

enum class Change {
    Rebuilt, // a new computation started (or a value provider was built again)
    Updated, // a running computation delivered (future completed, stream emitted)
};

// The per-build side of a Ref: torn down (disposers run, stale) before the next build.
struct RefState
{
    ElementBase *element = nullptr;
    std::vector<std::function<void()>> disposers;
    // Failures this build received from its dependencies; a build that fails with one of
    // them only passes it on and is not retried.
    std::vector<std::exception_ptr> passedOn;
};

class ElementBase
{
public:
    ElementBase(ContainerCore &core, const ProviderBase &key);
    virtual ~ElementBase();
    ElementBase(const ElementBase &) = delete;
    ElementBase &operator=(const ElementBase &) = delete;

    const ProviderBase &key() const { return m_key; }
    ContainerCore &core() const { return m_core; }
    quint64 order() const { return m_order; }

    void ensureUpToDate();
    void markDirty();
    bool isDirty() const { return m_dirty; }
    bool isBuilding() const { return m_building; }
    bool hasListeners() const { return !m_listeners.empty(); }
    bool hasDependents() const { return !m_dependents.empty(); }
    void rebuildForRetry();
    void rebuild();

    quint64 addListener(std::function<void()> listener);
    void removeListener(quint64 id);

    void addDependency(ElementBase &dependency, DependencyKind kind);
    // Runs the disposers of the current build, drops its dependencies and lets the
    // element's awaiters go. The element is destroyed right after.
    void dispose();

protected:
    virtual void performBuild(const std::shared_ptr<RefState> &ref) = 0;
    virtual void onDisposed() {}

    // Called by the typed elements when a build (or its asynchronous part) ended.
    void buildSucceeded();
    void buildFailed(std::exception_ptr error);
    // A running computation delivered; listeners and dependents hear of it.
    void stateUpdated();

    std::shared_ptr<RefState> m_ref;
    // Expires with the element, so that coroutines and sinks that outlive it can tell.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);

private:
    void build(bool retry);
    void tearDownBuild();
    void notifyChanged(Change change);

    ContainerCore &m_core;
    const ProviderBase &m_key;
    quint64 m_order;
    std::map<ElementBase *, DependencyKind> m_dependencies;
    std::set<ElementBase *> m_dependents;
    std::map<quint64, std::function<void()>> m_listeners;
    bool m_built = false;
    bool m_dirty = false;
    bool m_building = false;
    int m_retryCount = 0;
    std::unique_ptr<ScheduledCall> m_retryCall;
};

class ContainerCore : public std::enable_shared_from_this<ContainerCore>
{
public:
    ContainerCore(QObject &owner, const std::vector<Override> &overrides, std::shared_ptr<RetryScheduler> scheduler,
                  RetryPolicy policy);
    ~ContainerCore();

    // The element of `provider`, made and built when needed, up to date.
    ElementBase &element(const ProviderBase &provider);
    ElementBase *find(const ProviderBase &provider) const;
    // `provider`'s element, up to date, recorded as a dependency of `self`'s current build.
    ElementBase &dependOn(ElementBase &self, const ProviderBase &provider, DependencyKind kind);

    void invalidate(const ProviderBase &provider);
    void invalidateFamily(const void *family);

    void scheduleFlush();
    void flush();
    void disposeAll();
    bool isDisposed() const { return m_disposed; }

    RetryScheduler &scheduler() const { return *m_scheduler; }
    const RetryPolicy &retryPolicy() const { return m_policy; }
    quint64 nextOrder() { return m_nextOrder++; }
    // Unique within the container, so that a subscription never removes the listener of a
    // later element of the same provider.
    quint64 nextListenerId() { return m_nextListenerId++; }

private:
    void disposeUnused();

    QObject &m_owner;
    std::unordered_map<const ProviderBase *, std::shared_ptr<const ProviderBase>> m_overrides;
    std::unordered_map<const ProviderBase *, std::unique_ptr<ElementBase>> m_elements;
    std::shared_ptr<RetryScheduler> m_scheduler;
    RetryPolicy m_policy;
    quint64 m_nextOrder = 1;
    quint64 m_nextListenerId = 1;
    bool m_flushScheduled = false;
    bool m_disposed = false;
};

} // namespace korvik::app::providers::detail
