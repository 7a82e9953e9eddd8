#pragma once

#include <QString>

namespace korvik {
struct AppHostContext;
}

namespace korvik::runner {

// Loads the application module from a data folder and hands it the host context.
class ModuleLoader
{
public:
    static QString modulePath(const QString &dataDirectory);

    // Returns an empty text when the module took over, else a user-facing reason
    // (missing file, not loadable, no entry point, refused to start). The module stays
    // loaded for the life of the process.
    static QString start(const AppHostContext &context);
};

} // namespace korvik::runner
