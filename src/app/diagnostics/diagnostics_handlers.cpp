#include "app/diagnostics/diagnostics_handlers.h"

#include "app/hooks/app_lifecycle.h"
#include "app/hooks/error_hooks.h"
#include "app/hooks/fallback_view.h"
#include "core/diagnostics/navigation_diagnostics.h"

#include <QLoggingCategory>

namespace korvik::app::diagnostics {

namespace {

Q_LOGGING_CATEGORY(lc, "korvik.app.diagnostics")

} // namespace

QString fallbackViewText()
{
    return QStringLiteral("Prikaz nije moguće učitati. Vratite se na prethodni ekran; pri ponovnom otvaranju proverite "
                          "da li je ponuđen oporavak nacrta.");
}

void installDiagnosticsHandlers(korvik::diagnostics::NavigationDiagnostics &diagnostics,
                                std::function<void()> checkpointFlush)
{
    diagnostics.setCheckpointFlush(std::move(checkpointFlush));

    setErrorHandler([&diagnostics](const ErrorReport &report) {
        if (report.origin == ErrorOrigin::Async) {
            // Counted as handled: the program keeps running.
            diagnostics.reportAsyncError(report.error);
            return;
        }
        diagnostics.reportToolkitError(report.error);
        // The toolkit's default presentation: the console. Kind and place only; the message
        // may quote what the user typed.
        qCWarning(lc).noquote() << "ui.exception" << report.typeName << report.location;
    });

    setFallbackViewBuilder([](const ErrorReport &) -> QWidget * { return new FallbackView(fallbackViewText()); });

    // Installing again replaces the earlier connections, so no notice is written twice.
    static QMetaObject::Connection stateConnection;
    static QMetaObject::Connection memoryConnection;
    QObject::disconnect(stateConnection);
    QObject::disconnect(memoryConnection);
    AppLifecycle &lifecycle = AppLifecycle::instance();
    stateConnection =
        QObject::connect(&lifecycle, &AppLifecycle::stateChanged, &lifecycle, [&diagnostics](LifecycleState state) {
            diagnostics.lifecycleChanged(lifecycleStateName(state));
        });
    memoryConnection = QObject::connect(&lifecycle, &AppLifecycle::memoryPressure, &lifecycle,
                                        [&diagnostics] { diagnostics.memoryPressure(); });
}

} // namespace korvik::app::diagnostics
