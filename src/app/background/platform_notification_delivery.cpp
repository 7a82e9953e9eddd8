/*
 * Holds the pending notification target for the whole process and signals when it changes.
 */
#include "app/background/platform_notification_delivery.h"

namespace korvik::app::background {

PlatformNotificationDelivery &PlatformNotificationDelivery::desktop()
{
    static PlatformNotificationDelivery delivery;
    return delivery;
}

QCoro::Task<bool> PlatformNotificationDelivery::initialize()
{
    ++m_initializeCalls;
    co_return false; // STAND-IN: notifications are not supported on this platform yet
}

void PlatformNotificationDelivery::setPendingTarget(std::optional<NotificationTarget> target)
{
    // Setting an equal target again, or clearing an empty one, emits nothing, so listeners react
    // to real changes only.
    if (target == m_pending)
        return;
    m_pending = std::move(target);
    Q_EMIT pendingTargetChanged();
}

} // namespace korvik::app::background
