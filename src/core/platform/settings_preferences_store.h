#pragma once

#include "core/platform/preferences_store.h"

#include <memory>

class QSettings;

namespace korvik::platform {

// Preferences in the per-user INI file of QSettings (organisation and application names
// set in main), or in the given file.
class SettingsPreferencesStore final : public PreferencesStore
{
public:
    SettingsPreferencesStore();
    explicit SettingsPreferencesStore(const QString &iniFilePath);
    ~SettingsPreferencesStore() override;

    void remove(const QString &key) override;
    QStringList keys() const override;

    QString filePath() const;

protected:
    std::optional<QString> read(const QString &key) const override;
    void write(const QString &key, const QString &value) override;

private:
    void syncOrThrow();

    std::unique_ptr<QSettings> m_settings;
};

} // namespace korvik::platform
