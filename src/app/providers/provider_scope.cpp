/*
 * Links containers to the widget tree by hanging a named marker object on a widget as its child. A
 * lookup climbs from a widget through its parents to the nearest marker, so moving a widget under
 * another parent can change the container its next lookup finds.
 */
#include "app/providers/provider_scope.h"

#include "core/errors/errors.h"

#include <QPointer>

namespace korvik::app::providers {

namespace {

class ScopeMarker : public QObject
{
    Q_OBJECT

public:
    ScopeMarker(QObject *owner, ProviderContainer *scopeContainer) : QObject(owner), container(scopeContainer)
    {
        setObjectName(QStringLiteral("korvikProviderScope"));
    }

    // Becomes null when the container is destroyed, so a lookup gets null and not a dangling
    // pointer.
    QPointer<ProviderContainer> container;
};

ScopeMarker *markerOf(const QWidget *widget)
{
    // Direct children only; otherwise a scope on some inner widget would be taken for this
    // widget's own.
    return widget->findChild<ScopeMarker *>(QStringLiteral("korvikProviderScope"), Qt::FindDirectChildrenOnly);
}

} // namespace

void ProviderScope::attach(QWidget *widget, ProviderContainer *container)
{
    if (auto *marker = markerOf(widget)) {
        marker->container = container;
        return;
    }
    new ScopeMarker(widget, container);
}

ProviderContainer *ProviderScope::containerOf(const QWidget *widget)
{
    for (const QWidget *current = widget; current; current = current->parentWidget()) {
        if (auto *marker = markerOf(current)) {
            // The nearest marker ends the search even if its container is gone; an outer scope
            // does not step in.
            return marker->container;
        }
    }
    return nullptr;
}

ProviderContainer &ProviderScope::require(const QWidget *widget)
{
    if (auto *container = containerOf(widget)) {
        return *container;
    }
    throw StateError(QStringLiteral("Prikaz nije u oblasti podataka."));
}

namespace detail {

WidgetSubscription::WidgetSubscription(QObject *owner, ProviderSubscription subscription)
    : QObject(owner), m_subscription(std::move(subscription))
{
}

} // namespace detail

} // namespace korvik::app::providers

#include "provider_scope.moc"
