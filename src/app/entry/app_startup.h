#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "app/providers/provider_base.h"

#include <functional>
#include <vector>

namespace korvik::channels {
class BinaryMessenger;
}

namespace korvik::app {

// The start-up sequence of the module, each step finished before the next: diagnostics,
// their global handlers, the locale, the theme, the background agent (or the runner's "show"
// when it fails) and finally the root view in the window.
// `initializeAgent` replaces DesktopAgent::instance().initialize() (tests pass one that fails);
// `rootOverrides` go to the root view's container (tests: an in-memory credential store).
QCoro::Task<> startApplication(QPointer<QWidget> window, channels::BinaryMessenger *messenger,
                               std::function<QCoro::Task<>()> initializeAgent = {},
                               std::vector<providers::Override> rootOverrides = {});

} // namespace korvik::app
