#pragma once

#include "app/theme/appearance_settings.h"

#include <QObject>

#include <QDBusVariant>

class QDBusConnection;

namespace korvik::theme {

// The desktop's light or dark preference. Qt 6.4 cannot report it, so it is read from the
// desktop portal's "color-scheme" setting and followed while the program runs; where no
// portal answers (or it has no preference) the answer is light.
class SystemColorScheme : public QObject
{
    Q_OBJECT

public:
    explicit SystemColorScheme(QObject *parent = nullptr);
    // Reads from the given bus instead of the session bus (tests pass a private one).
    SystemColorScheme(const QDBusConnection &bus, QObject *parent);

    Brightness brightness() const { return m_brightness; }

    // The portal's value: 1 prefers dark, 2 prefers light, 0 and anything else no preference.
    static Brightness fromPortalValue(uint value);

Q_SIGNALS:
    void changed();

private Q_SLOTS:
    void onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    void start(const QDBusConnection &bus);
    void apply(Brightness brightness);

    Brightness m_brightness = Brightness::Light;
};

// The brightness a theme mode shows.
Brightness resolveBrightness(ThemeMode mode, Brightness system);

} // namespace korvik::theme
