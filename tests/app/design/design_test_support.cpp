#include "design_test_support.h"

#include "app/design/design_assets.h"
#include "app/design/design_colors.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLayout>
#include <QPalette>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

namespace korvik::design::testing {

namespace {
QColor rgb(QRgb value)
{
    return QColor::fromRgba(value);
}
} // namespace

QColor samplePrimary(bool dark)
{
    return dark ? rgb(0xFFB1C5FF) : rgb(0xFF1E63F3);
}

QColor sampleError(bool dark)
{
    return dark ? rgb(0xFFFFB4AB) : rgb(0xFFC53030);
}

void applySampleTheme(bool dark)
{
    const QColor background = dark ? rgb(0xFF14171E) : rgb(0xFFF4F6FA);
    const QColor surface = dark ? rgb(0xFF20242D) : rgb(0xFFFFFFFF);
    const QColor foreground = dark ? rgb(0xFFE8EDF7) : rgb(0xFF0F2D57);
    const QColor variant = dark ? rgb(0xFF94A3B8) : rgb(0xFF51658B);
    const QColor outline = dark ? rgb(0xFF334155) : rgb(0xFFE1ECFC);
    QPalette palette;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, background);
        palette.setColor(group, QPalette::Base, surface);
        palette.setColor(group, QPalette::AlternateBase, surface);
        palette.setColor(group, QPalette::Button, surface);
        palette.setColor(group, QPalette::WindowText, foreground);
        palette.setColor(group, QPalette::Text, foreground);
        palette.setColor(group, QPalette::ButtonText, foreground);
        palette.setColor(group, QPalette::PlaceholderText, variant);
        palette.setColor(group, QPalette::Highlight, samplePrimary(dark));
        palette.setColor(group, QPalette::HighlightedText, dark ? rgb(0xFF000000) : rgb(0xFFFFFFFF));
        palette.setColor(group, QPalette::Midlight, outline);
        palette.setColor(group, QPalette::ToolTipBase, foreground);
        palette.setColor(group, QPalette::ToolTipText, surface);
    }
    QApplication::setPalette(palette);
    qApp->setProperty(errorColorProperty, sampleError(dark));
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
