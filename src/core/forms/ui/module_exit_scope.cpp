/*
 * Stores leave questions by page route and lets a widget find the store of its section. The scope
 * is a plain child object of some widget, and the lookup climbs the parents until one carries a
 * scope.
 */
#include "core/forms/ui/module_exit_scope.h"

#include <QWidget>

namespace korvik::forms {

namespace {
const QString kScopeName = QStringLiteral("korvikModuleExitScope");
}

ModuleExitController::ModuleExitController(QObject *parent) : QObject(parent) {}

void ModuleExitController::set(const QWidget *route, LeaveQuestion question)
{
    // A second question for the same route replaces the first. The route serves only as a key and
    // is not dereferenced.
    m_guards.insert(route, std::move(question));
}

void ModuleExitController::remove(const QWidget *route)
{
    m_guards.remove(route);
}

QCoro::Task<bool> ModuleExitController::confirmLeave(const QWidget *route)
{
    const auto it = m_guards.constFind(route);
    if (it == m_guards.cend())
        co_return true;
    // The copy lives in the coroutine frame. While the question is suspended its guard may be
    // removed, which would otherwise destroy the function being awaited.
    const LeaveQuestion question = *it;
    co_return co_await question();
}

ModuleExitScope::ModuleExitScope(QWidget *within, ModuleExitController *controller)
    : QObject(within), m_controller(controller)
{
    setObjectName(kScopeName);
}

void ModuleExitScope::setController(ModuleExitController *controller)
{
    if (controller == m_controller)
        return;
    m_controller = controller;
    Q_EMIT controllerChanged();
}

ModuleExitScope *ModuleExitScope::scopeOf(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        // A deeper search would also find scopes in sibling branches that do not enclose the
        // widget.
        if (auto *scope = w->findChild<ModuleExitScope *>(kScopeName, Qt::FindDirectChildrenOnly))
            return scope;
    }
    return nullptr;
}

ModuleExitController *ModuleExitScope::of(const QWidget *widget)
{
    ModuleExitScope *scope = scopeOf(widget);
    return scope ? scope->controller() : nullptr;
}

} // namespace korvik::forms
