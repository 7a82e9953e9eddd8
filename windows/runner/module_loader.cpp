#include "runner/module_loader.h"

#include "app/entry/app_entry.h"

#include <QFileInfo>
#include <QLibrary>

#include <cstdio>

namespace korvik::runner {

QString ModuleLoader::modulePath(const QString &dataDirectory)
{
    return dataDirectory + QStringLiteral("/libapp.so");
}

QString ModuleLoader::start(const AppHostContext &context)
{
    const QString path = modulePath(context.dataDirectory);
    if (!QFileInfo::exists(path))
        return QStringLiteral("Modul aplikacije nije pronađen: %1").arg(path);

    // Deliberately leaked: the module's code runs until the process ends.
    auto *library = new QLibrary(path);
    if (!library->load()) {
        // The loader's reason is English and technical: the console gets it, the dialog does not.
        std::fprintf(stderr, "korvik_app: %s\n", library->errorString().toUtf8().constData());
        delete library;
        return QStringLiteral("Modul aplikacije nije moguće učitati.");
    }
    auto entry = reinterpret_cast<AppEntryFunction>(library->resolve(appEntrySymbol));
    if (!entry)
        return QStringLiteral("Modul aplikacije je oštećen: nedostaje ulazna tačka %1.")
            .arg(QLatin1String(appEntrySymbol));
    const int code = entry(&context);
    if (code != 0)
        return QStringLiteral("Aplikacija nije mogla da se pokrene (kod %1).").arg(code);
    return {};
}

} // namespace korvik::runner
