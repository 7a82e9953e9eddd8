#pragma once

// One entry of a navigator's page stack: a frame around the page widget. Full-page routes
// cover the navigator and hide what lies below; dialog and popup routes are shown above
// the page below them, dialogs on a dimming barrier that takes all input.
//
// A route's result() completes when it leaves the stack: with the value it was popped
// with, or with an empty QVariant when it was removed, replaced, popped without a value or
// its navigator went away.

#include "app/hooks/completer.h"

#include <QVariant>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

namespace korvik::app::navigation {

class Navigator;

enum class RouteKind { Page, Dialog, Popup, RawDialog };

// The type name under which diagnostics records a route kind: "PageRoute", "DialogRoute",
// "PopupRoute", "RawDialogRoute".
QString routeKindName(RouteKind kind);

// Builds the page when the route is pushed. A builder that throws is reported to the
// global error hook and the fallback view is shown in its place.
using PageBuilder = std::function<QWidget *()>;

// (GCC 12 warns on designated initializers that leave fields out: use the factories.)
struct RouteSpec
{
    static RouteSpec page(PageBuilder build, QString name = {})
    {
        return {std::move(build), RouteKind::Page, std::move(name), false};
    }
    static RouteSpec dialog(PageBuilder build, bool barrierDismissible = true, QString name = {})
    {
        return {std::move(build), RouteKind::Dialog, std::move(name), barrierDismissible};
    }

    PageBuilder build;
    RouteKind kind = RouteKind::Page;
    // Free text for logs and tests; may be empty.
    QString name;
    // Dialogs only: a press on the barrier or Escape asks to pop (as a back request).
    bool barrierDismissible = false;
};

class Route : public QWidget
{
    Q_OBJECT

public:
    ~Route() override;

    // The route that holds `widget` (at or above it), or null.
    static Route *of(const QWidget *widget);

    RouteKind kind() const { return m_kind; }
    QString kindName() const { return routeKindName(m_kind); }
    const QString &name() const { return m_name; }
    QWidget *page() const { return m_page; }
    Navigator *navigator() const { return m_navigator; }

    // On its navigator's stack (false once popped, removed or replaced).
    bool isActive() const;
    bool isCurrent() const;
    // There is a route below it: its page frame shows a back control.
    bool canGoBack() const;
    // Whether every pop scope inside the page lets it go.
    bool allowsPop() const;

    QCoro::Task<QVariant> result() const { return m_result.future(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    friend class Navigator;
    Route(Navigator *navigator, const RouteSpec &spec);
    void finish(const QVariant &result);

    Navigator *m_navigator;
    RouteKind m_kind;
    QString m_name;
    bool m_barrierDismissible;
    QWidget *m_page = nullptr;
    Completer<QVariant> m_result;
};

} // namespace korvik::app::navigation
