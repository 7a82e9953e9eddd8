/*
 * Stacks an optional top bar above a width-capped body and keeps the back control in step with the
 * page's route. Being placed or shown triggers a route lookup, and that lookup and the navigator's
 * change signal both feed setCanGoBack, which updates the bar. In the other direction, a back
 * request from the bar reaches goBack, which first emits the page's own signal and then asks the
 * navigator to pop.
 */
#include "app/design/lumeno_page_scaffold.h"

#include "app/design/design_top_bar.h"
#include "app/design/lumeno_content.h"
#include "app/design/lumeno_design.h"
#include "app/design/lumeno_detail_header.h"
#include "app/navigation/navigator.h"
#include "app/navigation/route.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace korvik::design {

LumenoPageScaffold::LumenoPageScaffold(QWidget *body, QWidget *topBar, QWidget *parent)
    : QWidget(parent), m_topBar(topBar), m_body(body)
{
    setObjectName(QStringLiteral("lumeno-page-scaffold"));
    setAutoFillBackground(true);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    auto *frame = new LumenoContent(body, LumenoContent::contentMaxWidth, Qt::AlignTop | Qt::AlignHCenter, this);
    frame->setObjectName(QStringLiteral("full-page-frame"));
    // The stretch gives the body the height the bar leaves over. Bars are inserted later at index
    // 0, which puts them above this frame.
    m_layout->addWidget(frame, 1);
    if (auto *header = qobject_cast<LumenoDetailHeader *>(topBar))
        connect(header, &LumenoDetailHeader::backRequested, this, &LumenoPageScaffold::goBack);
    else if (auto *bar = qobject_cast<DesignTopBar *>(topBar))
        connect(bar, &DesignTopBar::backRequested, this, &LumenoPageScaffold::goBack);
    rebuildTopBar();
}

// The page is built before its route takes it in, so the route is looked up when the
// scaffold is placed or shown.
bool LumenoPageScaffold::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        followRoute();
    return QWidget::event(event);
}

void LumenoPageScaffold::followRoute()
{
    using app::navigation::Navigator;
    using app::navigation::Route;
    Route *route = Route::of(this);
    if (route != m_route) {
        // The old connection is dropped first, so a navigator the page has left can no longer
        // change its bar.
        disconnect(m_routesChanged);
        m_route = route;
        if (route && route->navigator()) {
            m_routesChanged = connect(route->navigator(), &Navigator::routesChanged, this, [this] {
                // A route that is not active is skipped, so a covered page keeps its last back
                // state until it is active again.
                if (m_route && m_route->isActive())
                    setCanGoBack(m_route->canGoBack());
            });
        }
    }
    // This runs even when the route is the same, since the answer may have changed while the page
    // was hidden.
    if (m_route && m_route->isActive())
        setCanGoBack(m_route->canGoBack());
}

void LumenoPageScaffold::goBack()
{
    // A slot connected to backRequested may delete this page, so the guard is tested before the
    // members are used again.
    QPointer<LumenoPageScaffold> self(this);
    emit backRequested();
    if (self && m_route && m_route->navigator())
        m_route->navigator()->maybePop();
}

void LumenoPageScaffold::setCanGoBack(bool canGoBack)
{
    // Stopping here when nothing changed avoids deleting and recreating the plain back bar at each
    // route change.
    if (canGoBack == m_canGoBack)
        return;
    m_canGoBack = canGoBack;
    rebuildTopBar();
}

void LumenoPageScaffold::rebuildTopBar()
{
    // A bar given by the caller is inserted once; later calls just update its back control.
    if (m_topBar) {
        if (auto *header = qobject_cast<LumenoDetailHeader *>(m_topBar)) {
            header->setCanGoBack(m_canGoBack);
            if (!m_shownBar) {
                // A detail header already carries the inset and the cap: it is used unchanged.
                m_shownBar = header;
                m_layout->insertWidget(0, header);
            }
            return;
        }
        if (auto *bar = qobject_cast<DesignTopBar *>(m_topBar))
            bar->setCanGoBack(m_canGoBack);
        if (!m_shownBar) {
            m_shownBar = wrapBar(m_topBar);
            m_layout->insertWidget(0, m_shownBar);
        }
        return;
    }
    delete m_shownBar;
    // Without a given bar, the page has one only while going back is possible; otherwise the body
    // starts at the top.
    if (m_canGoBack) {
        auto *plain = new DesignTopBar;
        plain->setObjectName(QStringLiteral("page-back-bar"));
        plain->setCanGoBack(true);
        connect(plain, &DesignTopBar::backRequested, this, &LumenoPageScaffold::goBack);
        m_shownBar = wrapBar(plain);
        m_layout->insertWidget(0, m_shownBar);
    }
}

// Other bars keep their preferred size, lose the space before their title, are inset like
// the page and capped at 1800, so that on wide windows they line up with the content.
QWidget *LumenoPageScaffold::wrapBar(QWidget *bar)
{
    if (auto *designBar = qobject_cast<DesignTopBar *>(bar))
        designBar->setTitleSpacing(0);
    auto *inset = new QWidget;
    inset->setObjectName(QStringLiteral("page-top-bar-inset"));
    auto *insetLayout = new QHBoxLayout(inset);
    insetLayout->setSpacing(0);
    insetLayout->addWidget(bar);
    LumenoDesign::bindPageSideInset(inset, insetLayout);
    auto *content = new LumenoContent(inset, LumenoContent::contentMaxWidth, Qt::AlignTop | Qt::AlignHCenter, this);
    content->setObjectName(QStringLiteral("page-top-bar"));
    // The capped frame would otherwise ask to expand vertically and compete with the body. Its
    // height is read from the bar once, here, so a later change of the bar's preferred height is
    // not followed.
    content->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    content->setFixedHeight(bar->sizeHint().height());
    return content;
}

} // namespace korvik::design
