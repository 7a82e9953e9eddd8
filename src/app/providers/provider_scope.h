#pragma once

// The widget side of the container. A scope marks a widget (the root view, a workspace
// host) with the container that serves everything below it; widgets find the nearest one
// through their parents, so they must be in the widget tree when they look.
//
//   ProviderScope::attach(host, container);
//   listenWhileAlive(this, appearanceProvider, [this](const AsyncValue<AppearanceSettings> &a) {...});
//
// The listening ends when the widget is destroyed; a container destroyed first simply
// stops calling.

#include "app/providers/provider_container.h"

#include <QWidget>

namespace korvik::app::providers {

class ProviderScope
{
public:
    // Makes `container` the container of `widget` and everything below it. Attaching
    // again replaces the previous container of that widget.
    static void attach(QWidget *widget, ProviderContainer *container);
    // The container of the nearest scope at or above `widget`, or null.
    static ProviderContainer *containerOf(const QWidget *widget);
    // The same, or StateError when the widget is in no scope.
    static ProviderContainer &require(const QWidget *widget);
};

namespace detail {

// Owns one subscription as a child of the listening widget, so it goes with the widget.
class WidgetSubscription : public QObject
{
    Q_OBJECT

public:
    WidgetSubscription(QObject *owner, ProviderSubscription subscription);

private:
    ProviderSubscription m_subscription;
};

} // namespace detail

// Listens to `provider` in the container of `widget`'s scope for as long as `widget`
// lives. With `fireImmediately` the listener also gets the current value at once. The
// returned object is a child of `widget`; deleting it stops the listening earlier.
template <typename P, typename F>
QObject *listenWhileAlive(QWidget *widget, const P &provider, F listener, bool fireImmediately = true)
{
    auto &container = ProviderScope::require(widget);
    return new detail::WidgetSubscription(widget, container.listen(provider, std::move(listener), fireImmediately));
}

} // namespace korvik::app::providers
