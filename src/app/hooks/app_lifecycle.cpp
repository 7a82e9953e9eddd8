/*
 * Translates Qt's application states into the program's own lifecycle states and announces
 * changes. Qt's signals pass through lifecycleStateFor() into setState(), which drops repeats and
 * emits the rest. Memory pressure bypasses that state, so each notification is emitted.
 */
#include "app/hooks/app_lifecycle.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>

namespace korvik::app {

QString lifecycleStateName(LifecycleState state)
{
    switch (state) {
    case LifecycleState::Resumed:
        return QStringLiteral("resumed");
    case LifecycleState::Inactive:
        return QStringLiteral("inactive");
    case LifecycleState::Hidden:
        return QStringLiteral("hidden");
    case LifecycleState::Paused:
        return QStringLiteral("paused");
    case LifecycleState::Detached:
        return QStringLiteral("detached");
    }
    // Reached only by a value outside the enumerators, such as a cast integer.
    return QStringLiteral("detached");
}

LifecycleState lifecycleStateFor(Qt::ApplicationState state)
{
    switch (state) {
    case Qt::ApplicationActive:
        return LifecycleState::Resumed;
    case Qt::ApplicationInactive:
        return LifecycleState::Inactive;
    case Qt::ApplicationHidden:
        return LifecycleState::Hidden;
    case Qt::ApplicationSuspended:
        return LifecycleState::Paused;
    }
    return LifecycleState::Inactive;
}

AppLifecycle::AppLifecycle(QObject *parent) : QObject(parent)
{
    // The cast fails for a plain QCoreApplication or none at all, and the state then stays
    // Resumed. The initial state is assigned directly, without a signal, as nothing can be
    // connected yet.
    if (auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        m_state = lifecycleStateFor(QGuiApplication::applicationState());
        connect(gui, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) { setState(lifecycleStateFor(state)); });
    }
    if (auto *app = QCoreApplication::instance()) {
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { setState(LifecycleState::Detached); });
    }
}

AppLifecycle &AppLifecycle::instance()
{
    // Parented to the application object so that it goes with it; a later application
    // object (tests) gets a fresh instance.
    static QPointer<AppLifecycle> instance;
    // The QPointer turns null when the application object deletes its child, which triggers the
    // new instance.
    if (!instance) {
        instance = new AppLifecycle(QCoreApplication::instance());
    }
    return *instance;
}

void AppLifecycle::setState(LifecycleState state)
{
    if (state == m_state) {
        return;
    }
    // Stored before emitting, so slots that call state() already see the new value.
    m_state = state;
    Q_EMIT stateChanged(state);
}

void AppLifecycle::notifyMemoryPressure()
{
    Q_EMIT memoryPressure();
}

} // namespace korvik::app
