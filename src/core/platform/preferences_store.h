#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

namespace korvik::platform {

// The per-user preferences of the machine: small values under string keys. Every value is
// kept as text, so a bool is "true"/"false" and an integer its decimal digits; the typed
// getters give absent for a missing key and for text of another kind. Writes are durable
// when they return (or throw FileSystemError).
class PreferencesStore
{
public:
    virtual ~PreferencesStore();

    std::optional<QString> getString(const QString &key) const { return read(key); }
    std::optional<bool> getBool(const QString &key) const;
    std::optional<qint64> getInt(const QString &key) const;
    bool containsKey(const QString &key) const { return read(key).has_value(); }

    void setString(const QString &key, const QString &value) { write(key, value); }
    void setBool(const QString &key, bool value);
    void setInt(const QString &key, qint64 value);

    // Removing a missing key succeeds.
    virtual void remove(const QString &key) = 0;
    // Every stored key, sorted.
    virtual QStringList keys() const = 0;

protected:
    virtual std::optional<QString> read(const QString &key) const = 0;
    virtual void write(const QString &key, const QString &value) = 0;
};

} // namespace korvik::platform
