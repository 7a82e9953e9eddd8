/*
 * Works out where the top-level window goes: a default rectangle in 96 DPI units is scaled to
 * physical pixels, then converted to Qt's coordinates.
 */
#include "runner/runner_window.h"

#include <QGuiApplication>
#include <QScreen>

namespace korvik::runner {

QRect scaledWindowRect(QPoint origin, QSize size, double dpi)
{
    // At 144 DPI the scale is 1.5, so origin 10,10 becomes 15,15 and 1280x720 becomes 1920x1080.
    const double scale = dpi / 96.0;
    return QRect(static_cast<int>(origin.x() * scale), static_cast<int>(origin.y() * scale),
                 static_cast<int>(size.width() * scale), static_cast<int>(size.height() * scale));
}

RunnerWindow::RunnerWindow(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("runner-window"));
    setWindowTitle(QStringLiteral("Trevalo - Korvik"));
}

void RunnerWindow::placeOnScreen()
{
    QScreen *screen = QGuiApplication::screenAt(defaultOrigin);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // With logical DPI 96 and ratio 2 this gives 192 and a 2560x1440 rectangle, which the division
    // below returns to 1280x720.
    const double dpi = screen ? screen->logicalDotsPerInch() * screen->devicePixelRatio() : 96.0;
    const QRect physical = scaledWindowRect(defaultOrigin, defaultSize, dpi);
    // Qt positions widgets in device-independent pixels; convert the physical rectangle back.
    const double ratio = screen ? screen->devicePixelRatio() : 1.0;
    setGeometry(QRect(static_cast<int>(physical.x() / ratio), static_cast<int>(physical.y() / ratio),
                      static_cast<int>(physical.width() / ratio), static_cast<int>(physical.height() / ratio)));
}

} // namespace korvik::runner
