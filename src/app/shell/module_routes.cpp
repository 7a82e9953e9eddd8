/*
 * Keeps a list of one navigator's routes in step with its observer callbacks, with the root at the
 * front and the newest push at the end. The list holds plain pointers and does not own the routes.
 * Removals and replacements are also written to the log, while pushes and pops are not.
 */
#include "app/shell/module_routes.h"

#include <QDebug>

namespace korvik::app::shell {

void printNavigationLine(const QString &text)
{
    qInfo().noquote() << QStringLiteral("Trevalo navigation: ") + text;
}

void ModuleRoutes::didPush(navigation::Route *route, navigation::Route *)
{
    m_routes.append(route);
}

void ModuleRoutes::didPop(navigation::Route *route, navigation::Route *)
{
    m_routes.removeOne(route);
}

void ModuleRoutes::didRemove(navigation::Route *route, navigation::Route *)
{
    // Depth and root are worked out before the route leaves the list. Removing the root of a
    // three-page stack therefore logs depth=3 and root=true.
    const qsizetype depth = m_routes.size();
    const bool root = !m_routes.isEmpty() && m_routes.first() == route;
    m_routes.removeOne(route);
    printNavigationLine(QStringLiteral("route removed; depth=%1; root=%2")
                            .arg(depth)
                            .arg(root ? QStringLiteral("true") : QStringLiteral("false")));
}

void ModuleRoutes::didReplace(navigation::Route *newRoute, navigation::Route *oldRoute)
{
    const qsizetype index = m_routes.indexOf(oldRoute);
    // The new route takes over the old one's position, so the order holds. An unknown old route
    // leaves the list as it is.
    if (index >= 0)
        m_routes[index] = newRoute;
    printNavigationLine(QStringLiteral("route replaced; depth=%1").arg(m_routes.size()));
}

} // namespace korvik::app::shell
