#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>

namespace korvik::channels {
class BinaryMessenger;
}

namespace korvik::app {

// The start-up sequence of the module, each step finished before the next: diagnostics,
// their global handlers, the locale, the theme, the background agent (or the runner's "show"
// when it fails) and finally the root view in the window.
// `initializeAgent` replaces DesktopAgent::instance().initialize() (tests pass one that fails).
QCoro::Task<> startApplication(QPointer<QWidget> window, channels::BinaryMessenger *messenger,
                               std::function<QCoro::Task<>()> initializeAgent = {});

} // namespace korvik::app
