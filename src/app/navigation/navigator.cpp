/*
 * Keeps routes in a list whose last element is the top, and handles each change in one order: edit
 * the list, refresh visibility, tell the observers, then announce routesChanged. A push emits that
 * signal itself; pop, remove and replace reach it through leave(), which first hides and finishes
 * the departed route and schedules its deletion. maybePop() puts the interceptor and the PopScope
 * checks in front of pop().
 */
#include "app/navigation/navigator.h"

#include "app/hooks/error_hooks.h"
#include "app/navigation/navigator_observer.h"
#include "app/navigation/overlay.h"
#include "app/navigation/pop_scope.h"

#include <QPointer>

namespace korvik::app::navigation {

Navigator::Navigator(QWidget *parent) : QWidget(parent), m_overlay(new Overlay(this))
{
    setObjectName(QStringLiteral("navigator"));
}

Navigator::~Navigator()
{
    // Nobody hears of this teardown; the awaiters of the routes still on the stack get
    // an empty result as the routes are deleted with their navigator.
    m_observers.clear();
    for (Route *route : std::as_const(m_routes)) {
        route->finish(QVariant());
    }
}

Navigator *Navigator::of(const QWidget *widget)
{
    for (const QWidget *current = widget; current; current = current->parentWidget()) {
        if (auto *navigator = qobject_cast<Navigator *>(const_cast<QWidget *>(current))) {
            return navigator;
        }
    }
    return nullptr;
}

template <typename F> void Navigator::notify(F &&call)
{
    // Walks a copy, because an observer may add or remove observers while it is called. One
    // removed meanwhile fails the contains() test and is not touched; one added meanwhile does not
    // hear this change. A throwing observer is reported and the others still get their call.
    const auto observers = m_observers;
    for (NavigatorObserver *observer : observers) {
        if (!m_observers.contains(observer)) {
            continue;
        }
        try {
            call(*observer);
        } catch (...) {
            reportError(ErrorOrigin::Toolkit, std::current_exception());
        }
    }
}

Route *Navigator::pushRoute(RouteSpec spec)
{
    Route *previous = currentRoute();
    auto *route = new Route(this, spec);
    m_routes.append(route);
    updateVisibility();
    notify([&](NavigatorObserver &observer) { observer.didPush(route, previous); });
    Q_EMIT routesChanged();
    return route;
}

QCoro::Task<QVariant> Navigator::push(RouteSpec spec)
{
    return pushRoute(std::move(spec))->result();
}

QCoro::Task<QVariant> Navigator::push(PageBuilder build)
{
    return push(RouteSpec::page(std::move(build)));
}

bool Navigator::pop(QVariant result)
{
    if (!canPop()) {
        return false;
    }
    Route *route = m_routes.takeLast();
    updateVisibility();
    // The route is already off the list, so currentRoute() here is the new top.
    notify([&](NavigatorObserver &observer) { observer.didPop(route, currentRoute()); });
    leave(route, result);
    return true;
}

bool Navigator::maybePop(QVariant result)
{
    if (m_backInterceptor && m_backInterceptor(result)) {
        return true;
    }
    if (!canPop()) {
        return false;
    }
    Route *route = currentRoute();
    if (!route->allowsPop()) {
        // A slot on popBlocked may delete the route and its scopes with it. The guard is tested
        // before each scope is touched, so the rest of the list is then passed over.
        QPointer<Route> guard(route);
        const auto scopes = route->findChildren<PopScope *>();
        for (const auto &scope : scopes) {
            if (guard && !scope->canPop()) {
                Q_EMIT scope->popBlocked(result);
            }
        }
        return false;
    }
    return pop(std::move(result));
}

void Navigator::remove(Route *route)
{
    const auto index = m_routes.indexOf(route);
    if (index < 0) {
        return;
    }
    m_routes.removeAt(index);
    // After the removal, index - 1 is still the neighbour below: taking out index 2 of four gives
    // the route at 1, and taking out index 0 gives null.
    Route *previous = index > 0 ? m_routes.at(index - 1) : nullptr;
    updateVisibility();
    notify([&](NavigatorObserver &observer) { observer.didRemove(route, previous); });
    leave(route, QVariant());
}

Route *Navigator::replace(Route *oldRoute, RouteSpec spec)
{
    const auto index = m_routes.indexOf(oldRoute);
    if (index < 0) {
        return nullptr;
    }
    auto *route = new Route(this, spec);
    // Overwritten in place, so the new route keeps the old one's depth; replacing a covered route
    // does not bring it to the front.
    m_routes[index] = route;
    updateVisibility();
    notify([&](NavigatorObserver &observer) { observer.didReplace(route, oldRoute); });
    leave(oldRoute, QVariant());
    return route;
}

// Expects the route to be off the list already, so that whoever reacts to the result or to
// routesChanged finds the stack in its new state.
void Navigator::leave(Route *route, const QVariant &result)
{
    route->hide();
    route->finish(result);
    // Later: the request may come from a slot of the page itself.
    route->deleteLater();
    Q_EMIT routesChanged();
}

void Navigator::addObserver(NavigatorObserver *observer)
{
    if (observer && !m_observers.contains(observer)) {
        m_observers.append(observer);
    }
}

void Navigator::removeObserver(NavigatorObserver *observer)
{
    m_observers.removeAll(observer);
}

void Navigator::setBackInterceptor(BackInterceptor interceptor)
{
    m_backInterceptor = std::move(interceptor);
}

void Navigator::updateVisibility()
{
    // The topmost full page and what is stacked above it are shown; the rest is hidden.
    qsizetype lastPage = 0;
    // Searches down from the top. For page, page, non-page it stops at index 1, so routes 1 and 2
    // are shown and 0 is hidden. Without a page, lastPage stays 0 and everything is shown.
    for (qsizetype i = m_routes.size() - 1; i >= 0; --i) {
        if (m_routes.at(i)->kind() == RouteKind::Page) {
            lastPage = i;
            break;
        }
    }
    for (qsizetype i = 0; i < m_routes.size(); ++i) {
        Route *route = m_routes.at(i);
        route->setGeometry(rect());
        route->setVisible(i >= lastPage);
        route->raise();
    }
    if (Route *top = currentRoute(); top && top->kind() != RouteKind::Page) {
        top->setFocus(Qt::OtherFocusReason);
    }
    // Each raise() above put a route over its siblings, bottom to top, so the overlay's entries
    // have to be lifted again last.
    m_overlay->raiseEntries();
}

void Navigator::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    for (Route *route : std::as_const(m_routes)) {
        route->setGeometry(rect());
    }
}

} // namespace korvik::app::navigation
