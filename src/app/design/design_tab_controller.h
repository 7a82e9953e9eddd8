#pragma once

#include <QObject>
#include <QPointer>

class QStackedWidget;
class QWidget;

namespace korvik::design {

// The tab controller of a tabbed page: how many tabs, which one is current. A page makes
// one as a child of itself; tab selectors below it find it and both follow and drive it.
class DesignTabController : public QObject
{
    Q_OBJECT

public:
    DesignTabController(int length, QWidget *page, int initialIndex = 0);

    int length() const { return m_length; }
    int index() const { return m_index; }
    void setIndex(int index);
    // Moves to `index` as a tab change the user asked for.
    void animateTo(int index);
    // Keeps `stack` showing the current tab.
    void bindStack(QStackedWidget *stack);

    // The controller of the nearest page above `widget` that has one, or null.
    static DesignTabController *of(const QWidget *widget);

signals:
    void indexChanged(int index);

private:
    int m_length;
    int m_index;
    QPointer<QStackedWidget> m_stack;
};

} // namespace korvik::design
