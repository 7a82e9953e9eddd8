/*
 * Wraps a page widget in a frame parented to its navigator, and turns barrier presses and Escape
 * into back requests. The stack itself stays with the navigator: isActive, isCurrent and canGoBack
 * ask it afresh rather than keep a flag here. Dismissal goes through maybePop, so the pop scopes
 * that allowsPop gathers are consulted first. Both finish() and the destructor complete the one
 * result that awaiters hold.
 */
#include "app/navigation/route.h"

#include "app/hooks/fallback_view.h"
#include "app/navigation/navigator.h"
#include "app/navigation/pop_scope.h"
#include "app/theme/color.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace korvik::app::navigation {

QString routeKindName(RouteKind kind)
{
    switch (kind) {
    case RouteKind::Page:
        return QStringLiteral("PageRoute");
    case RouteKind::Dialog:
        return QStringLiteral("DialogRoute");
    case RouteKind::Popup:
        return QStringLiteral("PopupRoute");
    case RouteKind::RawDialog:
        return QStringLiteral("RawDialogRoute");
    }
    // Reached when kind holds a value outside the enum.
    return QStringLiteral("PageRoute");
}

Route::Route(Navigator *navigator, const RouteSpec &spec)
    : QWidget(navigator), m_navigator(navigator), m_kind(spec.kind), m_name(spec.name),
      m_barrierDismissible(spec.barrierDismissible)
{
    setObjectName(QStringLiteral("route"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Calling an empty std::function throws std::bad_function_call, so a builder that returns null
    // stands in for it.
    m_page = buildOrFallback(spec.build ? spec.build : PageBuilder([]() -> QWidget * { return nullptr; }));
    if (m_kind == RouteKind::Page) {
        setAutoFillBackground(true);
        layout->addWidget(m_page);
    } else {
        // The alignment keeps the page from stretching over the frame; the space left around it is
        // the barrier.
        layout->addWidget(m_page, 0, Qt::AlignCenter);
        // Lets the frame take focus by click or Tab, so Escape can arrive here without a focused
        // page widget.
        setFocusPolicy(Qt::StrongFocus);
    }
}

Route::~Route()
{
    // A route deleted while still awaited (its navigator went away) lets its awaiter go.
    m_result.complete(QVariant());
}

Route *Route::of(const QWidget *widget)
{
    // Starts at the widget itself, so a route yields itself, and with nested routes the innermost
    // wins.
    for (const QWidget *current = widget; current; current = current->parentWidget()) {
        if (auto *route = qobject_cast<Route *>(const_cast<QWidget *>(current))) {
            return route;
        }
    }
    return nullptr;
}

bool Route::isActive() const
{
    return m_navigator && m_navigator->routes().contains(const_cast<Route *>(this));
}

bool Route::isCurrent() const
{
    return m_navigator && m_navigator->currentRoute() == this;
}

bool Route::canGoBack() const
{
    if (!m_navigator) {
        return false;
    }
    // indexOf gives -1 off the stack and 0 at the bottom, both false; the second route has index 1
    // and can go back.
    return m_navigator->routes().indexOf(const_cast<Route *>(this)) > 0;
}

bool Route::allowsPop() const
{
    // The search is recursive, so deeply nested scopes count too; with no scopes at all, all_of is
    // true and the pop is allowed.
    const auto scopes = findChildren<PopScope *>();
    return std::all_of(scopes.begin(), scopes.end(), [](const PopScope *scope) { return scope->canPop(); });
}

void Route::finish(const QVariant &result)
{
    m_result.complete(result);
}

void Route::paintEvent(QPaintEvent *event)
{
    // A popup is left undimmed, although it absorbs presses just as dialogs do.
    if (m_kind == RouteKind::Dialog || m_kind == RouteKind::RawDialog) {
        QPainter painter(this);
        painter.fillRect(rect(), QColor::fromRgba(theme::colors::scrim));
        return;
    }
    QWidget::paintEvent(event);
}

void Route::mousePressEvent(QMouseEvent *event)
{
    // A press that reaches the route itself fell on the barrier, not on the page.
    if (m_kind == RouteKind::Page) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept(); // the barrier absorbs it
    // A press on the page that its widgets ignored comes up here too; only the barrier
    // around the page dismisses.
    if (m_barrierDismissible && isCurrent() && !m_page->geometry().contains(event->position().toPoint())) {
        m_navigator->maybePop();
    }
}

void Route::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && m_kind != RouteKind::Page && m_barrierDismissible && isCurrent()) {
        m_navigator->maybePop();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace korvik::app::navigation
