/*
 * Checks the context handed over by the runner, prepares fonts and data folders, and launches the
 * asynchronous start-up. The fonts and folders come first because start-up creates widgets that
 * rely on them.
 */
#include "app/entry/app_entry.h"

#include "app/design/design_assets.h"
#include "app/entry/app_startup.h"
#include "app/hooks/task_runner.h"
#include "core/documents/pdf_theme.h"
#include "core/files/pdf_print_native.h"

#include <QApplication>
#include <QFontDatabase>
#include <QWidget>

namespace {

// The documents and the UI are set in Roboto, shipped in the module's assets rather than
// taken from whatever the system has installed.
void loadBundledFonts(const QString &dataDirectory)
{
    bool loaded = false;
    for (const char *face : {"Roboto-Regular.ttf", "Roboto-Bold.ttf", "Roboto-Italic.ttf", "Roboto-BoldItalic.ttf"}) {
        const QString path = dataDirectory + QStringLiteral("/assets/fonts/") + QLatin1String(face);
        // The call stands left of the || so that each face is registered even after one has
        // succeeded; one success is enough to switch the font.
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
    // The version is compared before other fields are read, since their layout is known only when
    // it matches.
    if (!context || context->version != korvik::appHostContextVersion || !context->window)
        return 2;
    loadBundledFonts(context->dataDirectory);
    korvik::design::setDesignDataDirectory(context->dataDirectory);
    korvik::documents::setPdfDataDirectory(context->dataDirectory);
    korvik::files::installNativePdfOutputDialogs();
    korvik::app::startTask(korvik::app::startApplication(context->window, context->messenger));
    // Zero means start-up was launched; its later outcome does not reach the runner.
    return 0;
}
