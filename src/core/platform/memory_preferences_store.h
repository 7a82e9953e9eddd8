#pragma once

#include "core/platform/preferences_store.h"

#include <QMap>

namespace korvik::platform {

// Preferences held in memory, for tests: the same text semantics as the INI store.
class MemoryPreferencesStore final : public PreferencesStore
{
public:
    void remove(const QString &key) override;
    QStringList keys() const override;

protected:
    std::optional<QString> read(const QString &key) const override;
    void write(const QString &key, const QString &value) override;

private:
    QMap<QString, QString> m_values;
};

} // namespace korvik::platform
