#pragma once

#include <QString>

#include <functional>

namespace korvik::diagnostics {
class NavigationDiagnostics;
}

namespace korvik::app::diagnostics {

// The text of the view that stands in for a view whose construction failed.
QString fallbackViewText();

// Puts navigation diagnostics behind the toolkit's global hooks: the error handler (toolkit
// and uncaught asynchronous failures), the fallback view of a page that fails to build, and
// the lifecycle and memory-pressure notices. Each first runs checkpointFlush so that open
// editors save their crash-recovery state, then writes its event. Call once, after the
// application object exists.
void installDiagnosticsHandlers(korvik::diagnostics::NavigationDiagnostics &diagnostics,
                                std::function<void()> checkpointFlush);

} // namespace korvik::app::diagnostics
