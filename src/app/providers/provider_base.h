#pragma once

// What every provider kind shares: a name for diagnostics, the auto-dispose flag, the
// family it belongs to, and how the container makes its element. A provider is a
// process-wide declaration (a namespace-scope `inline const`); its identity is its address.
// It holds no state: every ProviderContainer that reads it makes an instance of its own.

#include <QString>

#include <memory>

namespace korvik::app::providers {

class Ref;

namespace detail {
class ContainerCore;
class ElementBase;
} // namespace detail

struct ProviderOptions
{
    // Dropped as soon as nothing listens to it and no other provider watches it; the next
    // read builds it anew.
    bool autoDispose = false;
};

class ProviderBase
{
public:
    virtual ~ProviderBase() = default;
    ProviderBase(const ProviderBase &) = delete;
    ProviderBase &operator=(const ProviderBase &) = delete;

    const QString &name() const { return m_name; }
    const ProviderOptions &options() const { return m_options; }
    bool isAutoDispose() const { return m_options.autoDispose; }
    // The family this provider is a member of, or null.
    const void *family() const { return m_family; }

    // Used by the container: makes the element that holds this provider's instance, keyed
    // by `key` (the overridden provider when this one is an override).
    virtual std::unique_ptr<detail::ElementBase> createElement(detail::ContainerCore &core,
                                                               const ProviderBase &key) const = 0;

protected:
    ProviderBase(QString name, ProviderOptions options, const void *family)
        : m_name(std::move(name)), m_options(options), m_family(family)
    {
    }

private:
    QString m_name;
    ProviderOptions m_options;
    const void *m_family;
};

// Replaces one provider's builder inside one container (the workspace container's
// database, account and user). Made by the providers' overrideWith / overrideWithValue.
class Override
{
public:
    Override(const ProviderBase &target, std::shared_ptr<const ProviderBase> replacement)
        : m_target(&target), m_replacement(std::move(replacement))
    {
    }

    const ProviderBase *target() const { return m_target; }
    const std::shared_ptr<const ProviderBase> &replacement() const { return m_replacement; }

private:
    const ProviderBase *m_target;
    std::shared_ptr<const ProviderBase> m_replacement;
};

} // namespace korvik::app::providers
