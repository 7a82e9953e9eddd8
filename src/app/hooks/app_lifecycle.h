#pragma once

// Lifecycle and memory-pressure notices of the application, under the names diagnostics
// records. Qt reports application states through QGuiApplication; memory pressure has no
// source on this platform, so notifyMemoryPressure() is an entry point that tests and a
// future platform layer call.

#include <QObject>
#include <QString>

namespace korvik::app {

enum class LifecycleState { Resumed, Inactive, Hidden, Paused, Detached };

// "resumed", "inactive", "hidden", "paused", "detached".
QString lifecycleStateName(LifecycleState state);
LifecycleState lifecycleStateFor(Qt::ApplicationState state);

class AppLifecycle : public QObject
{
    Q_OBJECT

public:
    // The process-wide instance, made on first use. When a QGuiApplication runs it follows
    // its application state, and reports Detached when the application is about to quit.
    static AppLifecycle &instance();

    LifecycleState state() const { return m_state; }

    // Sets the state and notifies when it differs from the current one.
    void setState(LifecycleState state);
    void notifyMemoryPressure();

Q_SIGNALS:
    void stateChanged(korvik::app::LifecycleState state);
    void memoryPressure();

private:
    explicit AppLifecycle(QObject *parent);

    LifecycleState m_state = LifecycleState::Resumed;
};

} // namespace korvik::app
