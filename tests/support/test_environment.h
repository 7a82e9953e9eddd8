#pragma once

#include <QString>

namespace korvik::testsupport {

// Points HOME, the XDG folders and QSettings at a fresh temporary folder and turns on
// QStandardPaths' test mode, before the application object exists. The folder lives
// until the process ends. Returns the folder.
QString isolateEnvironment();

// The folder isolateEnvironment() made (empty before it ran).
QString isolatedHome();

// Absolute path of a file below the source tree's tests/fixtures folder.
QString fixturePath(const QString &relative);

} // namespace korvik::testsupport
