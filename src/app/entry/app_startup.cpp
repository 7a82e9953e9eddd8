#include "app/entry/app_startup.h"

#include "app/background/desktop_agent.h"
#include "app/diagnostics/diagnostics_handlers.h"
#include "app/root/korvik_app.h"
#include "core/channels/method_channel.h"
#include "core/diagnostics/navigation_diagnostics.h"
#include "core/forms/recovery_checkpoint.h"
#include "core/platform/known_folders.h"
#include "features/account/data/account_workspaces.h"

#include <QApplication>
#include <QLayout>
#include <QLocale>
#include <QLoggingCategory>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcStartup, "korvik.app.startup")

namespace korvik::app {

QCoro::Task<> startApplication(QPointer<QWidget> window, channels::BinaryMessenger *messenger,
                               std::function<QCoro::Task<>()> initializeAgent,
                               std::vector<providers::Override> rootOverrides)
{
    if (!initializeAgent)
        initializeAgent = [] { return background::DesktopAgent::instance().initialize(); };
    auto &navigation = korvik::diagnostics::NavigationDiagnostics::instance();
    co_await navigation.initialize();
    app::diagnostics::installDiagnosticsHandlers(navigation, [] { forms::RecoveryCheckpoint::flush(); });
    QLocale::setDefault(QLocale(QLocale::Serbian, QLocale::LatinScript, QLocale::Serbia));
    if (!window)
        co_return;

    bool agentStarted = true;
    try {
        co_await initializeAgent();
    } catch (...) {
        agentStarted = false;
    }
    if (!agentStarted && messenger) {
        qCWarning(lcStartup) << "background agent did not start; asking the runner to show the window";
        try {
            channels::MethodChannel channel(*messenger, QStringLiteral("korvik_app/desktop_agent"));
            co_await channel.invokeMethod(QStringLiteral("show"));
        } catch (...) {
            // Without tray and without "show" the user must still get the program.
            qCWarning(lcStartup) << "the runner did not show the window either";
        }
    }
    if (!window)
        co_return;

    auto folders = std::make_shared<platform::StandardKnownFolders>();
    auto workspaces = std::make_shared<account::AccountWorkspaces>(folders);
    auto *layout = window->layout();
    if (!layout) {
        layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    layout->addWidget(new root::KorvikApp(workspaces, std::move(rootOverrides), window));
}

} // namespace korvik::app
