#pragma once

#include "app/navigation/navigator_observer.h"

#include <QList>

namespace korvik::app::shell {

// Mirrors one section's page stack, root first, so the shell can walk it back to its root.
class ModuleRoutes final : public navigation::NavigatorObserver
{
public:
    const QList<navigation::Route *> &routes() const { return m_routes; }

    void didPush(navigation::Route *route, navigation::Route *previousRoute) override;
    void didPop(navigation::Route *route, navigation::Route *previousRoute) override;
    void didRemove(navigation::Route *route, navigation::Route *previousRoute) override;
    void didReplace(navigation::Route *newRoute, navigation::Route *oldRoute) override;

private:
    QList<navigation::Route *> m_routes;
};

// Writes one "Trevalo navigation: " console line.
void printNavigationLine(const QString &text);

} // namespace korvik::app::shell
