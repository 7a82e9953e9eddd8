// Not a test: takes the screenshots of the account chooser and of the app shell (wide and
// narrow) through the module's own start-up, in a scratch home. Run under Xvfb:
//   xvfb-run -a -s "-screen 0 1400x900x24" build/dev/tests/shell_screenshots docs/screenshots
#include "app/design/design_assets.h"
#include "app/entry/app_startup.h"
#include "app/hooks/task_runner.h"
#include "app/shell/app_shell.h"
#include "test_environment.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QScreen>
#include <QTest>

namespace {

bool waitFor(const std::function<bool()> &condition)
{
    for (int i = 0; i < 200 && !condition(); ++i)
        QTest::qWait(50);
    return condition();
}

void grab(QWidget &window, int width, int height, const QString &path)
{
    window.resize(width, height);
    QTest::qWait(600);
    window.screen()->grabWindow(window.winId()).save(path);
}

} // namespace

int main(int argc, char *argv[])
{
    korvik::testsupport::isolateEnvironment();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("TrevaloScreenshots"));
    QCoreApplication::setApplicationName(QStringLiteral("Korvik"));
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(out);

    korvik::design::setDesignDataDirectory(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/data"));
    QWidget window;
    window.setWindowTitle(QStringLiteral("Trevalo - Korvik"));
    window.move(10, 10);
    window.resize(1280, 720);
    window.show();
    korvik::app::startTask(korvik::app::startApplication(&window, nullptr));

    // The local account signs in at the local backend: scripts/backend-local must be running.
    const QString accountButton = QStringLiteral("knownAccount-local");
    if (!waitFor([&] { return window.findChild<QPushButton *>(accountButton) != nullptr; }))
        return 1;
    grab(window, 1280, 720, out + QStringLiteral("/account-chooser.png"));
    window.findChild<QPushButton *>(accountButton)->click();
    if (!waitFor([&] { return window.findChild<korvik::app::shell::AppShell *>() != nullptr; }))
        return 2;
    grab(window, 1280, 720, out + QStringLiteral("/app-shell-1280x720.png"));
    grab(window, 640, 800, out + QStringLiteral("/app-shell-640x800.png"));
    return 0;
}
