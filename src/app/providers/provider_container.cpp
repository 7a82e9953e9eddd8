/*
 * Forwards the container's calls to a shared core, and lets each subscription take its listener
 * off that core again. Subscriptions hold the core weakly and find their element by provider and
 * listener id, so a core or element that is already gone leaves close() with nothing to remove.
 */
#include "app/providers/provider_container.h"

namespace korvik::app::providers {

ProviderSubscription::ProviderSubscription(std::weak_ptr<detail::ContainerCore> core, const ProviderBase *provider,
                                           quint64 id)
    : m_core(std::move(core)), m_provider(provider), m_id(id)
{
}

// Clearing the source's provider makes its later close() return early, so the listener stays
// registered for the new owner.
ProviderSubscription::ProviderSubscription(ProviderSubscription &&other) noexcept
    : m_core(std::move(other.m_core)), m_provider(std::exchange(other.m_provider, nullptr)),
      m_id(std::exchange(other.m_id, 0))
{
}

ProviderSubscription &ProviderSubscription::operator=(ProviderSubscription &&other) noexcept
{
    // On self-assignment, close() would drop the very listener being kept.
    if (this != &other) {
        close();
        m_core = std::move(other.m_core);
        m_provider = std::exchange(other.m_provider, nullptr);
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

ProviderSubscription::~ProviderSubscription()
{
    close();
}

void ProviderSubscription::close()
{
    if (!m_provider) {
        return;
    }
    if (auto core = m_core.lock()) {
        if (auto *element = core->find(*m_provider)) {
            element->removeListener(m_id);
        }
    }
    m_core.reset();
    m_provider = nullptr;
    m_id = 0;
}

bool ProviderSubscription::isActive() const
{
    if (!m_provider) {
        return false;
    }
    const auto core = m_core.lock();
    return core && !core->isDisposed() && core->find(*m_provider);
}

// An empty retry policy is replaced by defaultRetryDelay here, while the scheduler is passed on
// even when null.
ProviderContainer::ProviderContainer(std::vector<Override> overrides, ContainerOptions options, QObject *parent)
    : QObject(parent), m_core(std::make_shared<detail::ContainerCore>(
                           *this, overrides, std::move(options.retryScheduler),
                           options.retryPolicy ? std::move(options.retryPolicy) : RetryPolicy(defaultRetryDelay)))
{
}

ProviderContainer::~ProviderContainer()
{
    // Releasing m_core would not dispose anything yet if another shared pointer, such as the one
    // close() locks, still held the core.
    m_core->disposeAll();
}

bool ProviderContainer::exists(const ProviderBase &provider) const
{
    return core().find(provider) != nullptr;
}

void ProviderContainer::invalidate(const ProviderBase &provider)
{
    core().invalidate(provider);
}

void ProviderContainer::flush()
{
    core().flush();
}

void ProviderContainer::dispose()
{
    core().disposeAll();
}

} // namespace korvik::app::providers
