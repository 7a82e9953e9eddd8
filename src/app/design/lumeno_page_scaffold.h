#pragma once

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace korvik::app::navigation {
class Route;
}

namespace korvik::design {

class LumenoContent;

// A whole page: an optional top bar and the body in a content frame keyed
// "full-page-frame" (capped at 1800, top centre). Without a bar of its own, a page that can
// go back gets a plain bar with the back control; a root page gets none.
class LumenoPageScaffold : public QWidget
{
    Q_OBJECT

public:
    explicit LumenoPageScaffold(QWidget *body, QWidget *topBar = nullptr, QWidget *parent = nullptr);

    // Whether there is a page below this one. A page on a navigator's stack follows its
    // route by itself; this is for pages shown outside one.
    void setCanGoBack(bool canGoBack);
    bool canGoBack() const { return m_canGoBack; }

    // The bar as shown (the wrapped bar, the detail header itself, or the plain bar), or
    // null when the page has none.
    QWidget *shownTopBar() const { return m_shownBar; }
    QWidget *body() const { return m_body; }

signals:
    // The back control of the bar was pressed (on a navigator's stack, the scaffold has
    // already made the back request to it).
    void backRequested();

protected:
    bool event(QEvent *event) override;

private:
    void rebuildTopBar();
    void followRoute();
    void goBack();
    QWidget *wrapBar(QWidget *bar);

    QVBoxLayout *m_layout;
    QPointer<QWidget> m_topBar;
    QPointer<QWidget> m_shownBar;
    QWidget *m_body;
    QPointer<app::navigation::Route> m_route;
    QMetaObject::Connection m_routesChanged;
    bool m_canGoBack = false;
};

} // namespace korvik::design
