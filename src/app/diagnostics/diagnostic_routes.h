#pragma once

#include "app/navigation/navigator_observer.h"

#include <QHash>
#include <QString>

namespace korvik::diagnostics {
class NavigationDiagnostics;
}

namespace korvik::app::diagnostics {

// Writes every push, pop, removal and replacement of one navigator to the navigation log,
// naming each route "<scope>/<n>:<route kind>" by the order this observer first saw it.
// The scope is "root" or a section name.
class DiagnosticRoutes final : public navigation::NavigatorObserver
{
public:
    explicit DiagnosticRoutes(QString scope, korvik::diagnostics::NavigationDiagnostics *diagnostics = nullptr);

    const QString &scope() const noexcept { return m_scope; }
    // "none" for no route; the identifier given at first sight otherwise.
    QString identifierOf(const navigation::Route *route);

    void didPush(navigation::Route *route, navigation::Route *previousRoute) override;
    void didPop(navigation::Route *route, navigation::Route *previousRoute) override;
    void didRemove(navigation::Route *route, navigation::Route *previousRoute) override;
    void didReplace(navigation::Route *newRoute, navigation::Route *oldRoute) override;

private:
    void report(QLatin1StringView event, const navigation::Route *first, const navigation::Route *second);

    QString m_scope;
    korvik::diagnostics::NavigationDiagnostics *m_diagnostics;
    QHash<const navigation::Route *, QString> m_identifiers;
    int m_counter = 0;
};

} // namespace korvik::app::diagnostics
