#include "design_test_support.h"

#include "app/design/design_assets.h"
#include "app/theme/app_theme.h"
#include "app/theme/ui/app_theme_applier.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QLayout>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

namespace korvik::design::testing {

namespace {
theme::AppTheme sampleTheme(bool dark)
{
    return theme::buildAppTheme(dark ? theme::Brightness::Dark : theme::Brightness::Light, theme::AppAccent::Blue,
                                theme::ThemePalette());
}
} // namespace

QColor samplePrimary(bool dark)
{
    return sampleTheme(dark).schemeColor(&theme::MaterialColorScheme::primary).toQColor();
}

QColor sampleError(bool dark)
{
    return sampleTheme(dark).visual.danger.toQColor();
}

void applySampleTheme(bool dark)
{
    theme::applyAppTheme(*qApp, sampleTheme(dark));
}

QWidget *showInWindow(QWidget *content, int width, int height, bool fill)
{
    auto *window = new QWidget;
    window->setObjectName(QStringLiteral("test-window"));
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(content, fill ? 1 : 0);
    if (!fill)
        layout->addStretch(1);
    window->resize(width, height);
    window->show();
    settle(window);
    window->resize(width, height);
    settle(window);
    return window;
}

void settle(QWidget *window)
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        if (window && window->layout())
            window->layout()->activate();
    }
    QCoreApplication::processEvents();
}

QString screenshotFolder()
{
    const QString folder =
        QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../screenshots"));
    QDir().mkpath(folder);
    return folder;
}

void useBundledFont()
{
    const QString dataDirectory = qEnvironmentVariable("KORVIK_DATA_DIR");
    setDesignDataDirectory(dataDirectory);
    for (const char *face : {"Roboto-Regular.ttf", "Roboto-Bold.ttf"})
        QFontDatabase::addApplicationFont(dataDirectory + QStringLiteral("/assets/fonts/") + QLatin1String(face));
    QFont font(QStringLiteral("Roboto"));
    font.setPixelSize(14);
    QApplication::setFont(font);
}

} // namespace korvik::design::testing
