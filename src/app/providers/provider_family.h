#pragma once

// A family: one provider per key, each with an instance of its own in every container.
// family(key) always returns the same provider object for equal keys, so it can be
// watched, listened to, overridden and invalidated like any provider; a container can
// also invalidate every member at once (ProviderContainer::invalidate(family)).
//
//   inline const FutureProviderFamily<bool, qint64> sefStornoEnabledProvider{
//       QStringLiteral("sefStornoEnabledProvider"),
//       [](Ref ref, qint64 companyId) -> QCoro::Task<bool> { ... },
//       {.autoDispose = true}};
//   ref.watch(sefStornoEnabledProvider(companyId));
//
// Keys must be ordered (operator<). Members are made on first use and kept for the life
// of the family declaration (the process); they hold only the bound builder.

#include "app/providers/provider.h"

#include <map>
#include <memory>

namespace korvik::app::providers {

template <typename P, typename Key> class Family
{
public:
    using KeyedBuilder = typename P::template KeyedBuilder<Key>;

    Family(QString name, KeyedBuilder build, ProviderOptions options = {})
        : m_name(std::move(name)), m_build(std::make_shared<const KeyedBuilder>(std::move(build))), m_options(options)
    {
    }
    Family(const Family &) = delete;
    Family &operator=(const Family &) = delete;

    const P &operator()(const Key &key) const
    {
        auto it = m_members.find(key);
        if (it == m_members.end()) {
            auto member = std::make_unique<P>(m_name, P::bindKey(m_build, key), m_options, this);
            it = m_members.emplace(key, std::move(member)).first;
        }
        return *it->second;
    }

    const QString &name() const { return m_name; }

private:
    QString m_name;
    std::shared_ptr<const KeyedBuilder> m_build;
    ProviderOptions m_options;
    mutable std::map<Key, std::unique_ptr<P>> m_members;
};

template <typename T, typename Key> using ProviderFamily = Family<Provider<T>, Key>;
template <typename T, typename Key> using FutureProviderFamily = Family<FutureProvider<T>, Key>;
template <typename T, typename Key> using StreamProviderFamily = Family<StreamProvider<T>, Key>;

} // namespace korvik::app::providers
