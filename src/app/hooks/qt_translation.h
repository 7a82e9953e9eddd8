#pragma once

#include <QString>

namespace korvik::app {

// The Serbian (Latin) texts of Qt's own widgets: the text fields' context menus, the standard
// dialog buttons and the widget-based file dialog. Qt ships no Serbian catalogue, so the
// program carries its own (assets/translations/qtbase_sr_Latn.ts, compiled at build time).
// Installs it on the running application from <dataDirectory>/assets/translations; answers
// false, leaving Qt's English texts, when the catalogue is missing or unreadable. Call it
// before the first widget exists: texts set in a constructor are not looked up again.
bool installQtTranslation(const QString &dataDirectory);

} // namespace korvik::app
