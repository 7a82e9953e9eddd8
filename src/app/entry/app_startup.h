#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

namespace korvik::channels {
class BinaryMessenger;
}

namespace korvik::app {

// The start-up sequence of the module, each step finished before the next: diagnostics,
// their global handlers, the locale, the theme, the background agent (or the runner's "show"
// when it fails) and finally the root view in the window.
QCoro::Task<> startApplication(QPointer<QWidget> window, channels::BinaryMessenger *messenger);

} // namespace korvik::app
