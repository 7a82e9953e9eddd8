#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

namespace korvik::design {

class DesignTabController;
class TrevaloSegmentedControl;

// Segments 0..n-1 over the nearest tab controller of the page: it shows the controller's
// tab, follows every change of it and moves it when the user picks a segment.
class TrevaloTabSelector : public QWidget
{
    Q_OBJECT

public:
    explicit TrevaloTabSelector(const QStringList &labels, QWidget *parent = nullptr);

    DesignTabController *controller() const { return m_controller; }
    TrevaloSegmentedControl *control() const { return m_control; }

protected:
    bool event(QEvent *event) override;

private:
    void attach();

    QStringList m_labels;
    QPointer<DesignTabController> m_controller;
    TrevaloSegmentedControl *m_control = nullptr;
};

} // namespace korvik::design
