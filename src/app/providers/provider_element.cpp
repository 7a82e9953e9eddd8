/*
 * Keeps a graph of provider elements current: builds them, spreads changes, and drops the ones no
 * longer used. A change passes through notifyChanged, which marks dependents dirty; markDirty asks
 * the core for a flush, and the queued flush rebuilds dirty elements that are in use, round after
 * round, until none is left. Reading through ContainerCore::element does not wait for the flush
 * but brings the element up to date at once. Each edge is stored on both sides, in m_dependencies
 * and m_dependents, so both must change together or a pointer is left dangling.
 */
#include "app/providers/provider_element.h"

#include "app/hooks/error_hooks.h"
#include "core/errors/errors.h"

#include <QLoggingCategory>
#include <QMetaObject>
#include <QObject>

#include <algorithm>

namespace korvik::app::providers::detail {

namespace {

Q_LOGGING_CATEGORY(lc, "korvik.app.providers")

// A chain of rebuilds longer than this is a cycle through listeners that invalidate what
// they listen to; the flush stops instead of spinning.
constexpr int maxFlushRounds = 1000;

} // namespace

ElementBase::ElementBase(ContainerCore &core, const ProviderBase &key)
    : m_core(core), m_key(key), m_order(core.nextOrder())
{
}

ElementBase::~ElementBase() = default;

void ElementBase::ensureUpToDate()
{
    if (m_built && !m_dirty && !m_building) {
        // A stale dependency that nobody listened to was not rebuilt yet; bringing it up
        // to date marks this element dirty when it changes.
        std::vector<ElementBase *> dependencies;
        // The pointers are copied first because updating a dependency can run listeners, and those
        // can change m_dependencies during the walk.
        for (const auto &entry : m_dependencies) {
            dependencies.push_back(entry.first);
        }
        for (ElementBase *dependency : dependencies) {
            dependency->ensureUpToDate();
        }
    }
    // During a build m_built is already true and m_dirty is clear, so a read from inside it does
    // not start a second build.
    if (!m_built || m_dirty) {
        build(false);
    }
}

void ElementBase::markDirty()
{
    if (m_dirty) {
        return;
    }
    // Only the need is recorded here. The rebuild comes with the flush or the next read, so
    // several invalidations in a row cost one build.
    m_dirty = true;
    m_core.scheduleFlush();
}

void ElementBase::rebuild()
{
    build(false);
}

void ElementBase::rebuildForRetry()
{
    build(true);
}

void ElementBase::build(bool retry)
{
    if (m_building) {
        throw StateError(QStringLiteral("Podatak zavisi sam od sebe."));
    }
    tearDownBuild();
    m_retryCall.reset();
    // A retry keeps the count, so its delays go on growing; a rebuild for any other cause starts a
    // new failure streak at 0.
    if (!retry) {
        m_retryCount = 0;
    }
    m_ref = std::make_shared<RefState>();
    m_ref->element = this;
    m_built = true;
    // Cleared before the builder runs, so that an invalidation arriving during the build is kept
    // and leads to another one.
    m_dirty = false;
    m_building = true;
    try {
        performBuild(m_ref);
    } catch (...) {
        // m_built stays true after a throw, so the next read does not build again unless something
        // marks the element dirty.
        m_building = false;
        throw;
    }
    m_building = false;
    // Sent only once m_building is false, because a listener may read this element again.
    notifyChanged(Change::Rebuilt);
}

void ElementBase::tearDownBuild()
{
    if (m_ref) {
        // The Ref is made stale before its disposers run: a disposer that still uses it gets a
        // StateError instead of reaching the element.
        auto old = std::exchange(m_ref, nullptr);
        old->element = nullptr;
        for (const auto &disposer : old->disposers) {
            try {
                disposer();
            } catch (...) {
                reportError(ErrorOrigin::Toolkit, std::current_exception());
            }
        }
    }
    // Set when an auto-dispose dependency loses its last dependent. It is not disposed here, since
    // the build that follows may watch it again and so keep it.
    bool released = false;
    for (const auto &[dependency, kind] : m_dependencies) {
        dependency->m_dependents.erase(this);
        released = released || (dependency->m_key.isAutoDispose() && dependency->m_dependents.empty());
    }
    m_dependencies.clear();
    if (released) {
        m_core.scheduleFlush();
    }
}

void ElementBase::addDependency(ElementBase &dependency, DependencyKind kind)
{
    auto [it, inserted] = m_dependencies.emplace(&dependency, kind);
    // State is the stronger kind and wins in either order: watchFuture(p) followed by watch(p)
    // ends as State, and so does the reverse.
    if (!inserted && kind == DependencyKind::State) {
        it->second = DependencyKind::State;
    }
    dependency.m_dependents.insert(this);
}

void ElementBase::buildSucceeded()
{
    m_retryCount = 0;
    m_retryCall.reset();
}

void ElementBase::buildFailed(std::exception_ptr error)
{
    m_retryCall.reset();
    if (m_ref) {
        const auto &passedOn = m_ref->passedOn;
        // exception_ptr equality means the same exception object, not an equal message. A builder
        // that wraps a dependency's failure in a new exception is therefore retried.
        if (std::find(passedOn.begin(), passedOn.end(), error) != passedOn.end()) {
            return;
        }
    }
    const auto &policy = m_core.retryPolicy();
    // An empty policy means no retries, just as a policy that returns no delay does.
    const auto delay = policy ? policy(m_retryCount, error) : std::nullopt;
    if (!delay) {
        return;
    }
    std::weak_ptr<int> alive = m_alive;
    m_retryCall = m_core.scheduler().schedule(*delay, [this, alive] {
        if (alive.expired() || m_core.isDisposed()) {
            return;
        }
        // Raised before the build, because a failure in it asks the policy again: the first
        // failure passes 0, a failure of the first retry passes 1.
        ++m_retryCount;
        try {
            rebuildForRetry();
        } catch (...) {
            reportError(ErrorOrigin::Toolkit, std::current_exception());
        }
    });
}

void ElementBase::stateUpdated()
{
    // A computation that delivers while still inside performBuild needs no notice of its own, as
    // build sends Rebuilt when it ends.
    if (!m_building) {
        notifyChanged(Change::Updated);
    }
}

void ElementBase::notifyChanged(Change change)
{
    const std::vector<ElementBase *> dependents(m_dependents.begin(), m_dependents.end());
    for (ElementBase *dependent : dependents) {
        const auto it = dependent->m_dependencies.find(this);
        // When a future completes, its watch dependents are rebuilt, but a watchFuture dependent
        // is left alone: it is awaiting that very value, and a rebuild would restart it.
        if (it != dependent->m_dependencies.end() &&
            (change == Change::Rebuilt || it->second == DependencyKind::State)) {
            dependent->markDirty();
        }
    }
    std::weak_ptr<int> alive = m_alive;
    // Listeners may add or remove listeners, so the loop walks a copy of the ids. One added
    // meanwhile is not called this time, and one removed before its turn is skipped.
    std::vector<quint64> ids;
    ids.reserve(m_listeners.size());
    for (const auto &entry : m_listeners) {
        ids.push_back(entry.first);
    }
    for (quint64 id : ids) {
        if (alive.expired() || m_core.isDisposed()) {
            return; // a listener disposed the container
        }
        const auto it = m_listeners.find(id);
        if (it == m_listeners.end()) {
            continue;
        }
        // Copied so that the function outlives its map entry if the listener removes itself while
        // running.
        const auto listener = it->second;
        try {
            listener();
        } catch (...) {
            reportError(ErrorOrigin::Toolkit, std::current_exception());
        }
    }
}

quint64 ElementBase::addListener(std::function<void()> listener)
{
    const quint64 id = m_core.nextListenerId();
    m_listeners.emplace(id, std::move(listener));
    return id;
}

void ElementBase::removeListener(quint64 id)
{
    m_listeners.erase(id);
    if (m_listeners.empty() && m_key.isAutoDispose()) {
        // Disposal waits for the flush, so a listener added before then keeps the element and its
        // state.
        m_core.scheduleFlush();
    }
}

void ElementBase::dispose()
{
    m_retryCall.reset();
    tearDownBuild();
    // Dependents can remain when disposeAll has to break a cycle; they must forget this element
    // before it is destroyed.
    for (ElementBase *dependent : m_dependents) {
        dependent->m_dependencies.erase(this);
    }
    m_dependents.clear();
    m_listeners.clear();
    onDisposed();
}

ContainerCore::ContainerCore(QObject &owner, const std::vector<Override> &overrides,
                             std::shared_ptr<RetryScheduler> scheduler, RetryPolicy policy)
    : m_owner(owner), m_scheduler(scheduler ? std::move(scheduler) : timerRetryScheduler()), m_policy(std::move(policy))
{
    for (const auto &entry : overrides) {
        // If a target is listed twice, the later entry wins.
        m_overrides[entry.target()] = entry.replacement();
    }
}

ContainerCore::~ContainerCore()
{
    disposeAll();
}

ElementBase *ContainerCore::find(const ProviderBase &provider) const
{
    const auto it = m_elements.find(&provider);
    return it == m_elements.end() ? nullptr : it->second.get();
}

ElementBase &ContainerCore::element(const ProviderBase &provider)
{
    if (m_disposed) {
        throw StateError(QStringLiteral("Radni prostor je zatvoren."));
    }
    ElementBase *element = find(provider);
    if (!element) {
        const auto override = m_overrides.find(&provider);
        // The replacement creates the element, but it is stored under the requested provider,
        // whose auto-dispose flag also applies here.
        const ProviderBase &implementation = override == m_overrides.end() ? provider : *override->second;
        auto created = implementation.createElement(*this, provider);
        element = created.get();
        // Stored before it is built, so that a provider reaching itself through others finds this
        // element instead of creating another without end.
        m_elements.emplace(&provider, std::move(created));
        if (provider.isAutoDispose()) {
            // Read without a listener, it goes again at the next flush.
            scheduleFlush();
        }
    }
    element->ensureUpToDate();
    return *element;
}

ElementBase &ContainerCore::dependOn(ElementBase &self, const ProviderBase &provider, DependencyKind kind)
{
    ElementBase *existing = find(provider);
    // Catches cycles: A watches B, B's builder watches A, and A is found still building. Without
    // this check element() would return the half-built A, since it counts as built.
    if (existing && existing->isBuilding()) {
        throw StateError(QStringLiteral("Podatak zavisi sam od sebe."));
    }
    ElementBase &dependency = element(provider);
    self.addDependency(dependency, kind);
    return dependency;
}

void ContainerCore::invalidate(const ProviderBase &provider)
{
    // A provider with no element is left alone; its first read builds it fresh anyway.
    if (ElementBase *element = find(provider)) {
        element->markDirty();
    }
}

void ContainerCore::invalidateFamily(const void *family)
{
    for (const auto &[provider, element] : m_elements) {
        if (provider->family() == family) {
            element->markDirty();
        }
    }
}

void ContainerCore::scheduleFlush()
{
    if (m_flushScheduled || m_disposed) {
        return;
    }
    m_flushScheduled = true;
    // The queued call must not own the core; if the core is gone when the event loop gets to it,
    // nothing runs.
    std::weak_ptr<ContainerCore> weak = weak_from_this();
    QMetaObject::invokeMethod(
        &m_owner,
        [weak] {
            if (auto core = weak.lock()) {
                core->flush();
            }
        },
        Qt::QueuedConnection);
}

void ContainerCore::flush()
{
    // Cleared first, so that changes made during this flush can queue another one.
    m_flushScheduled = false;
    if (m_disposed) {
        return;
    }
    // Keeps the core alive if a listener deletes the container while we walk it.
    const auto keep = shared_from_this();
    for (int round = 0; round < maxFlushRounds; ++round) {
        std::vector<ElementBase *> work;
        for (const auto &[provider, element] : m_elements) {
            // A dirty element without listeners or dependents is not rebuilt here; it stays dirty
            // until it is read.
            if (element->isDirty() && (element->hasListeners() || element->hasDependents())) {
                work.push_back(element.get());
            }
        }
        if (work.empty()) {
            disposeUnused();
            return;
        }
        // Older elements first: dependencies are made before their dependents.
        std::sort(work.begin(), work.end(), [](auto *a, auto *b) { return a->order() < b->order(); });
        // Keys are kept instead of elements, because a rebuild or its listeners can destroy
        // elements later in the list.
        std::vector<const ProviderBase *> keys;
        for (ElementBase *element : work) {
            keys.push_back(&element->key());
        }
        for (const ProviderBase *key : keys) {
            if (m_disposed) {
                return;
            }
            ElementBase *element = find(*key);
            // An earlier rebuild in this round may have read this element and so already updated
            // it.
            if (element && element->isDirty()) {
                try {
                    element->rebuild();
                } catch (...) {
                    reportError(ErrorOrigin::Toolkit, std::current_exception());
                }
            }
        }
    }
    qCWarning(lc) << "provider rebuilds did not settle; stopped after" << maxFlushRounds << "rounds";
}

void ContainerCore::disposeUnused()
{
    bool again = true;
    while (again && !m_disposed) {
        again = false;
        for (auto it = m_elements.begin(); it != m_elements.end(); ++it) {
            ElementBase &element = *it->second;
            // With A watching B, both auto-dispose and otherwise unused, the first pass removes A,
            // which frees B for the second.
            if (element.key().isAutoDispose() && !element.hasListeners() && !element.hasDependents() &&
                !element.isBuilding()) {
                auto owned = std::move(it->second);
                // Taken out of the map before its disposers run, so that they cannot find an
                // element that is being torn down.
                m_elements.erase(it);
                owned->dispose();
                again = true; // its own dependencies may now be unused; iterators are gone
                break;
            }
        }
    }
}

void ContainerCore::disposeAll()
{
    if (m_disposed) {
        return;
    }
    // Set before any disposer runs: from here on element() throws and no flush is scheduled, so
    // the map can only shrink.
    m_disposed = true;
    // Dependents before dependencies; among the free ones the newest first.
    while (!m_elements.empty()) {
        auto victim = m_elements.end();
        for (auto it = m_elements.begin(); it != m_elements.end(); ++it) {
            if (!it->second->hasDependents() &&
                (victim == m_elements.end() || it->second->order() > victim->second->order())) {
                victim = it;
            }
        }
        // Every element left has a dependent, which means a cycle; any one is taken so that the
        // loop still ends.
        if (victim == m_elements.end()) {
            victim = m_elements.begin();
        }
        auto owned = std::move(victim->second);
        m_elements.erase(victim);
        owned->dispose();
    }
}

} // namespace korvik::app::providers::detail
