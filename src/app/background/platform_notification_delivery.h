#pragma once

#include "app/background/background_workspace.h"

#include <QObject>

#include <QCoro/QCoroTask>

#include <optional>

namespace korvik::app::background {

// The process-wide notification delivery. It holds the target of the notification the user
// last activated until someone clears it; the root view and its banner follow it.
//
// STAND-IN: there are no desktop notifications yet. `initialize` answers false (not
// supported) and a target is pending only when one is set through `setPendingTarget`.
class PlatformNotificationDelivery : public QObject
{
    Q_OBJECT

public:
    static PlatformNotificationDelivery &desktop();

    // Single flight: every caller shares the one set-up.
    QCoro::Task<bool> initialize();
    int initializeCalls() const { return m_initializeCalls; }

    const std::optional<NotificationTarget> &pendingTarget() const { return m_pending; }
    void setPendingTarget(std::optional<NotificationTarget> target);

Q_SIGNALS:
    void pendingTargetChanged();

private:
    std::optional<NotificationTarget> m_pending;
    int m_initializeCalls = 0;
};

} // namespace korvik::app::background
