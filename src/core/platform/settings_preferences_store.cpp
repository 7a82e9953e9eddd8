/*
 * Keeps preferences in an INI file through QSettings. Reads ask QSettings directly, while write
 * and remove change its state and then call syncOrThrow, which brings the file up to date and
 * turns an error status into a FileSystemError.
 */
#include "core/platform/settings_preferences_store.h"

#include "core/errors/errors.h"

#include <QCoreApplication>
#include <QSettings>

#include <algorithm>

namespace korvik::platform {

// The names are taken once, at construction, so the application must have set them before this
// object is made.
SettingsPreferencesStore::SettingsPreferencesStore()
    : m_settings(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                             QCoreApplication::organizationName(), QCoreApplication::applicationName()))
{
}

SettingsPreferencesStore::SettingsPreferencesStore(const QString &iniFilePath)
    : m_settings(std::make_unique<QSettings>(iniFilePath, QSettings::IniFormat))
{
}

SettingsPreferencesStore::~SettingsPreferencesStore() = default;

QString SettingsPreferencesStore::filePath() const
{
    return m_settings->fileName();
}

std::optional<QString> SettingsPreferencesStore::read(const QString &key) const
{
    const QVariant value = m_settings->value(key);
    // An invalid QVariant means the key is missing; a stored empty text is valid and is returned
    // as such.
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

void SettingsPreferencesStore::write(const QString &key, const QString &value)
{
    m_settings->setValue(key, value);
    syncOrThrow();
}

void SettingsPreferencesStore::remove(const QString &key)
{
    m_settings->remove(key);
    syncOrThrow();
}

QStringList SettingsPreferencesStore::keys() const
{
    QStringList all = m_settings->allKeys();
    // The interface promises sorted keys, so the order isn't left to QSettings.
    std::sort(all.begin(), all.end());
    return all;
}

void SettingsPreferencesStore::syncOrThrow()
{
    // QSettings would otherwise write at a later moment of its own choosing. The status is read
    // after the sync because only then does it cover this change.
    m_settings->sync();
    if (m_settings->status() != QSettings::NoError)
        throw FileSystemError(QStringLiteral("Podešavanja nije moguće sačuvati."), m_settings->fileName());
}

} // namespace korvik::platform
