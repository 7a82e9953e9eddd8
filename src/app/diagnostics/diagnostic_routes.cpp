/*
 * Turns navigator callbacks into log events that name routes by stable identifiers instead of
 * pointers. Each callback orders its two routes as from and to and passes them to report(), which
 * sets the current route and writes the event. Identifiers are made on demand in identifierOf()
 * and kept in a hash keyed by route address until the route is popped, removed or replaced.
 */
#include "app/diagnostics/diagnostic_routes.h"

#include "app/navigation/route.h"
#include "core/diagnostics/navigation_diagnostics.h"

namespace korvik::app::diagnostics {

using korvik::diagnostics::DiagnosticEventFields;
using korvik::diagnostics::NavigationDiagnostics;

// Without an explicit log the observer writes to the process-wide one; the pointer is not owned
// and must outlive the observer.
DiagnosticRoutes::DiagnosticRoutes(QString scope, NavigationDiagnostics *diagnostics)
    : m_scope(std::move(scope)), m_diagnostics(diagnostics ? diagnostics : &NavigationDiagnostics::instance())
{
}

// The pointer serves as the key, and the route itself is read only at first sight, for its kind.
// The counter never goes back, so numbers of forgotten routes are not reused: with scope "root",
// the third route seen becomes "root/3:" plus its kind name.
QString DiagnosticRoutes::identifierOf(const navigation::Route *route)
{
    if (!route)
        return QStringLiteral("none");
    auto it = m_identifiers.constFind(route);
    if (it != m_identifiers.constEnd())
        return *it;
    ++m_counter;
    const QString identifier = m_scope + QLatin1Char('/') + QString::number(m_counter) + QLatin1Char(':') +
                               navigation::routeKindName(route->kind());
    m_identifiers.insert(route, identifier);
    return identifier;
}

void DiagnosticRoutes::report(QLatin1StringView event, const navigation::Route *first, const navigation::Route *second)
{
    // The second route is named first, so of two new routes it gets the lower number.
    const QString to = identifierOf(second);
    m_diagnostics->setCurrentRoute(to);
    DiagnosticEventFields fields;
    fields.from = identifierOf(first);
    fields.to = to;
    fields.reason = QLatin1StringView("navigator_observer");
    // No stack trace exists here (no std::stacktrace with this compiler), so route events
    // carry no code locations.
    m_diagnostics->event(event, std::move(fields));
}

void DiagnosticRoutes::didPush(navigation::Route *route, navigation::Route *previousRoute)
{
    // For a first push without a previous route, from is "none" and to ends up with number 1.
    report(QLatin1StringView("navigation.push"), previousRoute, route);
}

void DiagnosticRoutes::didPop(navigation::Route *route, navigation::Route *previousRoute)
{
    report(QLatin1StringView("navigation.pop"), route, previousRoute);
    // Forget the route only after reporting, since report() would otherwise give it a new number.
    // The entry must go because a later route allocated at the same address would inherit the old
    // identifier.
    m_identifiers.remove(route);
}

void DiagnosticRoutes::didRemove(navigation::Route *route, navigation::Route *previousRoute)
{
    report(QLatin1StringView("navigation.remove"), route, previousRoute);
    m_identifiers.remove(route);
}

void DiagnosticRoutes::didReplace(navigation::Route *newRoute, navigation::Route *oldRoute)
{
    report(QLatin1StringView("navigation.replace"), oldRoute, newRoute);
    m_identifiers.remove(oldRoute);
}

} // namespace korvik::app::diagnostics
