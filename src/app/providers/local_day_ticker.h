#pragma once

#include <QDate>
#include <QObject>
#include <QTimer>

#include <memory>

namespace korvik::platform {
class Clock;
}

namespace korvik::app::providers {

// Fires at each local midnight of its clock, for what keeps "today" for a day: the
// upcoming tax deadlines, the dashboard, the taxes home and the workspace's catch-up. Its
// timer is armed for the next midnight and checks the clock when it runs out (a suspended
// machine wakes late, a clock set back does not fire twice for a day). Tests call fire().
class LocalDayTicker : public QObject
{
    Q_OBJECT

public:
    explicit LocalDayTicker(std::shared_ptr<const platform::Clock> clock, QObject *parent = nullptr);

    // The local day of the last tick (the clock's day when made).
    QDate day() const { return m_day; }
    // Takes the clock's day and emits dayChanged when it differs from the last one.
    void fire();

signals:
    void dayChanged(QDate day);

private:
    void arm();

    std::shared_ptr<const platform::Clock> m_clock;
    QDate m_day;
    QTimer m_timer;
};

} // namespace korvik::app::providers
