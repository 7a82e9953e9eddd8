/*
 * Backs the text preferences with a QMap, whose key order already gives keys() the sorted result
 * the interface asks for.
 */
#include "core/platform/memory_preferences_store.h"

namespace korvik::platform {

void MemoryPreferencesStore::remove(const QString &key)
{
    m_values.remove(key);
}

QStringList MemoryPreferencesStore::keys() const
{
    return m_values.keys();
}

std::optional<QString> MemoryPreferencesStore::read(const QString &key) const
{
    const auto it = m_values.constFind(key);
    // A stored empty text is a present value; only a missing key gives absent.
    return it == m_values.constEnd() ? std::nullopt : std::optional<QString>(*it);
}

void MemoryPreferencesStore::write(const QString &key, const QString &value)
{
    m_values.insert(key, value);
}

} // namespace korvik::platform
