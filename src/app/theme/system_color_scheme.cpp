/*
 * Follows the desktop portal's colour scheme over D-Bus. Both constructors go through start(),
 * which subscribes to changes and then asks for the current value; the reply and later signals are
 * unwrapped, mapped to a brightness and passed to apply(), which stores it and notifies.
 */
#include "app/theme/system_color_scheme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace korvik::theme {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kGroup = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");

// Read returns the value wrapped in one more variant than the signal carries.
uint unwrap(QVariant value)
{
    // Strips as many layers as there are, so it fits both the reply and the signal. A value that
    // is not a number becomes 0, which maps to light.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = qvariant_cast<QDBusVariant>(value).variant();
    return value.toUInt();
}

} // namespace

SystemColorScheme::SystemColorScheme(QObject *parent) : QObject(parent)
{
    start(QDBusConnection::sessionBus());
}

SystemColorScheme::SystemColorScheme(const QDBusConnection &bus, QObject *parent) : QObject(parent)
{
    start(bus);
}

Brightness SystemColorScheme::fromPortalValue(uint value)
{
    return value == 1 ? Brightness::Dark : Brightness::Light;
}

void SystemColorScheme::start(const QDBusConnection &bus)
{
    if (!bus.isConnected())
        return;
    QDBusConnection connection = bus;
    // Subscribing before reading means a change made while the read is under way is still seen.
    // The slot is found by its signature text at run time, so renaming it or changing its
    // parameters must be matched here.
    connection.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                       SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    QDBusMessage read = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    read << kGroup << kKey;
    // The call does not block; it gives up after two seconds, and an error leaves the brightness
    // as it was.
    auto *watcher = new QDBusPendingCallWatcher(connection.asyncCall(read, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        const QDBusPendingReply<QVariant> reply = *call;
        if (!reply.isError())
            apply(fromPortalValue(unwrap(reply.value())));
        call->deleteLater();
    });
}

void SystemColorScheme::onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value)
{
    // The portal sends this signal for other settings too.
    if (group == kGroup && key == kKey)
        apply(fromPortalValue(unwrap(value.variant())));
}

void SystemColorScheme::apply(Brightness brightness)
{
    // Repeated values stop here, so changed() means a real switch.
    if (brightness == m_brightness)
        return;
    m_brightness = brightness;
    Q_EMIT changed();
}

Brightness resolveBrightness(ThemeMode mode, Brightness system)
{
    switch (mode) {
    case ThemeMode::Light:
        return Brightness::Light;
    case ThemeMode::Dark:
        return Brightness::Dark;
    case ThemeMode::System:
        return system;
    }
    return Brightness::Light;
}

} // namespace korvik::theme
