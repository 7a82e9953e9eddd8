#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

namespace korvik::runner {

// Origin and size in units of 96 DPI scaled to a monitor's DPI, each product truncated
// toward zero.
QRect scaledWindowRect(QPoint origin, QSize size, double dpi);

// The one top-level window of the program.
class RunnerWindow : public QWidget
{
    Q_OBJECT

public:
    static constexpr QPoint defaultOrigin{10, 10};
    static constexpr QSize defaultSize{1280, 720};

    explicit RunnerWindow(QWidget *parent = nullptr);

    // Places the window at the default origin and size, scaled by the DPI of the screen
    // nearest to the origin.
    void placeOnScreen();
};

} // namespace korvik::runner
