/*
 * Converts bools and integers to and from text on top of the virtual read and write, so a derived
 * store handles strings only.
 */
#include "core/platform/preferences_store.h"

namespace korvik::platform {

PreferencesStore::~PreferencesStore() = default;

std::optional<bool> PreferencesStore::getBool(const QString &key) const
{
    const std::optional<QString> text = read(key);
    // The match is exact: "True" and "1" give absent. A missing key equals neither text and falls
    // through as well.
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    return std::nullopt;
}

std::optional<qint64> PreferencesStore::getInt(const QString &key) const
{
    const std::optional<QString> text = read(key);
    if (!text)
        return std::nullopt;
    bool ok = false;
    const qint64 value = text->toLongLong(&ok);
    // Text such as "12.5" or a number beyond 64 bits clears ok, so it isn't mistaken for a stored
    // 0.
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

void PreferencesStore::setBool(const QString &key, bool value)
{
    write(key, value ? QStringLiteral("true") : QStringLiteral("false"));
}

void PreferencesStore::setInt(const QString &key, qint64 value)
{
    write(key, QString::number(value));
}

} // namespace korvik::platform
