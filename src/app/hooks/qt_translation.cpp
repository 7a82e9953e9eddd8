/*
 * Loads a Serbian Latin catalogue from the data directory and installs it on the running
 * application, answering false when there is no application object or either step fails.
 */
#include "app/hooks/qt_translation.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTranslator>

Q_LOGGING_CATEGORY(lcQtTranslation, "korvik.app.translation")

namespace korvik::app {

bool installQtTranslation(const QString &dataDirectory)
{
    auto *application = QCoreApplication::instance();
    if (!application)
        return false;
    // Owned by the application: a translator must outlive every widget that asks it.
    auto *translator = new QTranslator(application);
    if (!translator->load(QStringLiteral("qtbase_sr_Latn"), dataDirectory + QStringLiteral("/assets/translations")) ||
        !QCoreApplication::installTranslator(translator)) {
        qCWarning(lcQtTranslation) << "Qt's Serbian texts are not available; Qt's own texts stay in English";
        // Deleted at once, since its parent would otherwise keep the useless translator until the
        // application ends.
        delete translator;
        return false;
    }
    return true;
}

} // namespace korvik::app
