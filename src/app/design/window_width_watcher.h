#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace korvik::design {

// Follows the width of the window a widget sits in. Page insets depend on the window, not
// on the widget's own width, and a widget can be built before it is placed in its window,
// so the watcher re-attaches whenever the widget is reparented or shown.
class WindowWidthWatcher : public QObject
{
    Q_OBJECT

public:
    explicit WindowWidthWatcher(QWidget *target);

    int windowWidth() const;

signals:
    void windowWidthChanged(int width);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void attach();
    void report();

    QPointer<QWidget> m_target;
    QPointer<QWidget> m_window;
    int m_lastWidth = -1;
};

} // namespace korvik::design
