#include "app/entry/app_entry.h"

#include "app/diagnostics/diagnostics_handlers.h"
#include "app/entry/placeholder_root.h"
#include "core/diagnostics/navigation_diagnostics.h"
#include "core/forms/recovery_checkpoint.h"
#include "core/platform/known_folders.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLayout>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// The documents and the UI are set in Roboto, shipped in the module's assets rather than
// taken from whatever the system has installed.
void loadBundledFonts(const QString &dataDirectory)
{
    bool loaded = false;
    for (const char *face : {"Roboto-Regular.ttf", "Roboto-Bold.ttf", "Roboto-Italic.ttf", "Roboto-BoldItalic.ttf"}) {
        const QString path = dataDirectory + QStringLiteral("/assets/fonts/") + QLatin1String(face);
        loaded = QFontDatabase::addApplicationFont(path) >= 0 || loaded;
    }
    if (loaded) {
        QFont font(QStringLiteral("Roboto"));
        font.setPointSize(QApplication::font().pointSize());
        QApplication::setFont(font);
    }
}

} // namespace

extern "C" Q_DECL_EXPORT int korvik_app_main(const korvik::AppHostContext *context)
{
    if (!context || context->version != korvik::appHostContextVersion || !context->window)
        return 2;
    loadBundledFonts(context->dataDirectory);
    // Diagnostics first, so that every later failure reaches the log.
    auto &diagnostics = korvik::diagnostics::NavigationDiagnostics::instance();
    diagnostics.initializeWith(korvik::platform::StandardKnownFolders());
    korvik::app::diagnostics::installDiagnosticsHandlers(diagnostics, &korvik::forms::RecoveryCheckpoint::flush);
    QWidget *window = context->window;
    auto *layout = window->layout();
    if (!layout) {
        layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    layout->addWidget(new korvik::app::PlaceholderRoot(window));
    return 0;
}
