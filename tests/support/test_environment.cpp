/*
 * Confines a test process to one temporary folder and locates fixture files. isolateEnvironment
 * creates the folder in a function-local static, builds its subfolders, then points environment
 * variables and Qt's settings paths there; isolatedHome only reads that same static. The variables
 * belong to the whole process, so the call must come before any code that reads and keeps them.
 */
#include "test_environment.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace korvik::testsupport {

namespace {

// Returned by reference so that isolateEnvironment can fill it. The static is destroyed at normal
// process exit, and QTemporaryDir then removes the folder.
std::unique_ptr<QTemporaryDir> &homeDir()
{
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}

void setEnv(const char *name, const QString &value)
{
    qputenv(name, QFile::encodeName(value));
}

QString sourceDir()
{
    // The environment variable wins over the path compiled in, so a built test can use a source
    // tree elsewhere.
    const QByteArray fromEnv = qgetenv("KORVIK_SOURCE_DIR");
    return fromEnv.isEmpty() ? QStringLiteral(KORVIK_TEST_SOURCE_DIR) : QString::fromLocal8Bit(fromEnv);
}

} // namespace

QString isolateEnvironment()
{
    auto &dir = homeDir();
    // A second call keeps the existing folder and sets the same paths again.
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/korvik-test-XXXXXX"));
        if (!dir->isValid())
            qFatal("cannot create the temporary test home");
    }
    const QString home = dir->path();
    for (const char *sub : {"home", "config", "data", "cache", "state", "runtime", "documents"})
        QDir(home).mkpath(QString::fromLatin1(sub));
    // The XDG runtime folder must be accessible to its owner alone (0700), while mkpath leaves the
    // mode to the umask.
    QFile::setPermissions(home + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    setEnv("HOME", home + QStringLiteral("/home"));
    setEnv("XDG_CONFIG_HOME", home + QStringLiteral("/config"));
    setEnv("XDG_DATA_HOME", home + QStringLiteral("/data"));
    setEnv("XDG_CACHE_HOME", home + QStringLiteral("/cache"));
    setEnv("XDG_STATE_HOME", home + QStringLiteral("/state"));
    setEnv("XDG_RUNTIME_DIR", home + QStringLiteral("/runtime"));
    setEnv("XDG_DOCUMENTS_DIR", home + QStringLiteral("/documents"));
    // No session bus and no keyring daemon may be reached from a test.
    setEnv("DBUS_SESSION_BUS_ADDRESS", QStringLiteral("unix:path=/nonexistent/korvik-test-bus"));
    // A fixed zone keeps local-time results the same on every machine.
    qputenv("TZ", "Europe/Belgrade");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QStandardPaths::setTestModeEnabled(true);
    // Qt 6.4's test mode does not move the settings file, so move it by hand.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home + QStringLiteral("/config"));
    // Needed besides the INI path: setDefaultFormat does not affect QSettings objects built from
    // organization and application names, which use the native format.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home + QStringLiteral("/config"));
    QSettings::setDefaultFormat(QSettings::IniFormat);
    return home;
}

QString isolatedHome()
{
    const auto &dir = homeDir();
    return dir ? dir->path() : QString();
}

QString fixturePath(const QString &relative)
{
    return sourceDir() + QStringLiteral("/tests/fixtures/") + relative;
}

} // namespace korvik::testsupport
