#include "app/entry/app_entry.h"
#include "app/hooks/korvik_application.h"
#include "app/hooks/qt_translation.h"
#include "core/channels/local_messenger_pair.h"
#include "runner/compose_email.h"
#include "runner/module_loader.h"
#include "runner/runner_window.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>

#include <cstdio>

namespace {

void reportStartFailure(const QString &text)
{
    std::fprintf(stderr, "korvik_app: %s\n", text.toUtf8().constData());
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal"))
        QMessageBox::critical(nullptr, QStringLiteral("Trevalo - Korvik"), text);
}

} // namespace

int main(int argc, char *argv[])
{
    // The e-mail hand-off is decided first: no window, no application object of the GUI and
    // no single-instance lock, so it runs while the main program does.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (korvik::runner::isComposeEmailStart(arguments)) {
        const QCoreApplication core(argc, argv);
        return korvik::runner::runComposeEmail(arguments);
    }

    QApplication::setOrganizationName(QStringLiteral("Trevalo"));
    QApplication::setApplicationName(QStringLiteral("Korvik"));
    QApplication::setApplicationDisplayName(QStringLiteral("Trevalo - Korvik"));
    // Its notify() keeps an exception thrown in a slot or event handler from unwinding
    // through the event loop.
    korvik::app::KorvikApplication application(argc, argv);
    korvik::app::installTerminateHook();
    const QString dataDirectory = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data"));
    // Before any widget: Qt's own texts (context menus, dialog buttons, even the failure
    // message below) read in Serbian.
    korvik::app::installQtTranslation(dataDirectory);

    // Declared before the window so that it outlives the module's widgets and the
    // channels they hold.
    korvik::channels::LocalMessengerPair messengers;
    korvik::runner::RunnerWindow window;
    window.placeOnScreen();

    korvik::AppHostContext context;
    context.window = &window;
    context.messenger = &messengers.applicationSide();
    context.dataDirectory = dataDirectory;
    context.arguments = QCoreApplication::arguments().mid(1);

    const QString failure = korvik::runner::ModuleLoader::start(context);
    if (!failure.isEmpty()) {
        reportStartFailure(failure);
        return 1;
    }
    window.show();
    return QApplication::exec();
}
