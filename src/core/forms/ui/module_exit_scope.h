#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace korvik::forms {

// The leave guards of one section of the app shell, one per page route (at most). The shell
// asks them before it returns the section to its root page.
class ModuleExitController : public QObject
{
    Q_OBJECT

public:
    using LeaveQuestion = std::function<QCoro::Task<bool>()>;

    explicit ModuleExitController(QObject *parent = nullptr);

    void set(const QWidget *route, LeaveQuestion question);
    void remove(const QWidget *route);
    bool contains(const QWidget *route) const { return m_guards.contains(route); }
    int count() const { return int(m_guards.size()); }

    // The guard's answer for the route; true when the route has no guard.
    QCoro::Task<bool> confirmLeave(const QWidget *route);

private:
    QHash<const QWidget *, LeaveQuestion> m_guards;
};

// Carries a section's controller to every widget below `within`. Guards look it up with of()
// and register again when the scope's controller is replaced.
class ModuleExitScope : public QObject
{
    Q_OBJECT

public:
    ModuleExitScope(QWidget *within, ModuleExitController *controller);

    ModuleExitController *controller() const { return m_controller; }
    void setController(ModuleExitController *controller);

    // The controller of the nearest scope at or above the widget, or null.
    static ModuleExitController *of(const QWidget *widget);
    static ModuleExitScope *scopeOf(const QWidget *widget);

Q_SIGNALS:
    void controllerChanged();

private:
    QPointer<ModuleExitController> m_controller;
};

} // namespace korvik::forms
