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
#include <QEvent>
#include <QLayout>
#include <QLocale>
#include <QLoggingCategory>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

Q_LOGGING_CATEGORY(lcStartup, "korvik.app.startup")

namespace korvik::app {

namespace {

// Calls `then` once the window has drawn its first frame: a queued call after its native
// window's first expose, which the toolkit answers by painting and flushing at once. A window
// that is not shown by the time the event loop runs draws none, and a frame that does not come
// within a second (no expose on this platform) is not waited for.
class AfterFirstFrame : public QObject
{
public:
    AfterFirstFrame(QWidget *window, std::function<void()> then) : QObject(window), m_then(std::move(then))
    {
        QTimer::singleShot(0, this, [this, window] {
            QWindow *native = window->windowHandle();
            if (!window->isVisible() || !native)
                finish();
            else if (native->isExposed())
                QMetaObject::invokeMethod(this, &AfterFirstFrame::finish, Qt::QueuedConnection);
            else
                native->installEventFilter(this);
        });
        QTimer::singleShot(1000, this, [this] { finish(); });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            QMetaObject::invokeMethod(this, &AfterFirstFrame::finish, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void finish()
    {
        if (!m_then)
            return;
        const std::function<void()> then = std::move(m_then);
        m_then = nullptr;
        deleteLater();
        then();
    }

    std::function<void()> m_then;
};

} // namespace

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
    // The loading view is the first frame; the account state (keyring, TLS) comes after it.
    auto *app = new root::KorvikApp(workspaces, std::move(rootOverrides), window, true);
    layout->addWidget(app);
    QPointer<root::KorvikApp> started = app;
    new AfterFirstFrame(window, [started] {
        if (started)
            started->startAccess();
    });
}

} // namespace korvik::app
