#pragma once

// A page stack with an overlay of its own. Every section of the app shell has one, and
// so does the root of the application.
//
//   auto build = [] { return new ClientFormPage; };
//   QVariant result = co_await Navigator::of(this)->push(RouteSpec::page(build));
//
// push() shows the page at once and returns its result, which completes when the page is
// popped (no nested event loop: await it in a coroutine). pop() always pops; maybePop() is
// a back request: it asks the back interceptor first (the shell hands the root stack's
// back requests to the current section), then lets the top page refuse through its
// PopScopes. The first route is never popped: a stack always shows a page.
//
// Observers (NavigatorObserver) hear of every push, pop, remove and replace, in order.
// Routes leave the widget tree on the next turn of the event loop after they left the
// stack, so a page may pop itself from one of its own slots.

#include "app/navigation/route.h"

#include <QList>
#include <QVariant>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

namespace korvik::app::navigation {

class NavigatorObserver;
class Overlay;

class Navigator : public QWidget
{
    Q_OBJECT

public:
    // Takes a back request; returns true when it dealt with it.
    using BackInterceptor = std::function<bool(const QVariant &result)>;

    explicit Navigator(QWidget *parent = nullptr);
    ~Navigator() override;

    // The nearest navigator at or above `widget`, or null.
    static Navigator *of(const QWidget *widget);

    Route *pushRoute(RouteSpec spec);
    QCoro::Task<QVariant> push(RouteSpec spec);
    QCoro::Task<QVariant> push(PageBuilder build);

    // Pops the top route with `result`; false when only the first route is left.
    bool pop(QVariant result = {});
    // A back request: false when nothing was popped (a single route, or a refusing page).
    bool maybePop(QVariant result = {});
    // Takes `route` off the stack wherever it is, without a result.
    void remove(Route *route);
    // Puts a new route in the place of `oldRoute`; null when `oldRoute` is not on the stack.
    Route *replace(Route *oldRoute, RouteSpec spec);

    bool canPop() const { return m_routes.size() > 1; }
    const QList<Route *> &routes() const { return m_routes; }
    Route *currentRoute() const { return m_routes.isEmpty() ? nullptr : m_routes.last(); }
    Overlay *overlay() const { return m_overlay; }

    void addObserver(NavigatorObserver *observer);
    void removeObserver(NavigatorObserver *observer);
    void setBackInterceptor(BackInterceptor interceptor);

Q_SIGNALS:
    // After every change of the stack (the page frames' back buttons follow it).
    void routesChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    template <typename F> void notify(F &&call);
    void leave(Route *route, const QVariant &result);
    void updateVisibility();

    QList<Route *> m_routes;
    QList<NavigatorObserver *> m_observers;
    Overlay *m_overlay;
    BackInterceptor m_backInterceptor;
};

} // namespace korvik::app::navigation
