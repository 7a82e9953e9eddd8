#pragma once

#include <QString>

namespace korvik::design {

// The folder the application module runs from ("data", beside the runner), which holds
// "assets/". Set once at start-up; until then the "data" folder beside the program is used.
void setDesignDataDirectory(const QString &dataDirectory);
QString designDataDirectory();

// `relativePath` (such as "assets/tr_korvik.png") inside the data folder.
QString designAssetPath(const QString &relativePath);

} // namespace korvik::design
