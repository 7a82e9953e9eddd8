#pragma once

// The one entry point of the application module. The runner resolves it by name
// (korvik::appEntrySymbol) after loading the module from its data folder.

#include <QStringList>
#include <QtGlobal>

class QWidget;

namespace korvik::channels {
class BinaryMessenger;
}

namespace korvik {

// Bumped whenever AppHostContext changes shape, so that a runner and a module from
// different builds refuse each other instead of misreading memory.
inline constexpr int appHostContextVersion = 1;
inline constexpr char appEntrySymbol[] = "korvik_app_main";

// What the runner hands to the module: its window, the messenger that carries the two
// method channels, the folder the module was loaded from and the command-line arguments.
struct AppHostContext
{
    int version = appHostContextVersion;
    QWidget *window = nullptr;
    channels::BinaryMessenger *messenger = nullptr;
    QString dataDirectory;
    QStringList arguments;
};

// Returns 0 when the application took over the window, non-zero when it could not start.
using AppEntryFunction = int (*)(const AppHostContext *context);

} // namespace korvik

#if defined(KORVIK_APP_BUILDING_MODULE)
extern "C" Q_DECL_EXPORT int korvik_app_main(const korvik::AppHostContext *context);
#endif
