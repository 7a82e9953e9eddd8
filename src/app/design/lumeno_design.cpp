/*
 * Turns the width of the top-level window into page margins. The plain functions compute margins
 * for the present moment, while the bind functions keep a layout's margins current. Each binding
 * goes through onPageInsetChanged, which reduces the stream of window widths to real changes of
 * inset.
 */
#include "app/design/lumeno_design.h"

#include "app/design/window_width_watcher.h"

#include <QLayout>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace korvik::design {

int LumenoDesign::pageInsetForWindowWidth(int windowWidth)
{
    return windowWidth >= wideWindowWidth ? 24 : 16;
}

int LumenoDesign::pageInsetFor(const QWidget *widget)
{
    // Without a widget the width counts as 0, which gives the narrow inset of 16.
    return pageInsetForWindowWidth(widget ? widget->window()->width() : 0);
}

QMargins LumenoDesign::pagePaddingFor(const QWidget *widget)
{
    const int inset = pageInsetFor(widget);
    return QMargins(inset, inset, inset, inset);
}

QMargins LumenoDesign::pageHeaderPaddingFor(const QWidget *widget)
{
    const int inset = pageInsetFor(widget);
    return QMargins(inset, 24, inset, 8);
}

void LumenoDesign::onPageInsetChanged(QWidget *owner, std::function<void(int inset)> apply)
{
    auto *watcher = new WindowWidthWatcher(owner);
    // No inset is ever -1, so the direct call at the end always applies once. The value is shared
    // because the connection stores its own copy of the lambda, and both copies must compare
    // against the same last inset. Going from 599 to 600 calls `apply` with 24; going from 700 to
    // 900 calls nothing.
    auto last = std::make_shared<int>(-1);
    auto update = [last, apply = std::move(apply)](int windowWidth) {
        const int inset = pageInsetForWindowWidth(windowWidth);
        if (inset == *last)
            return;
        *last = inset;
        apply(inset);
    };
    QObject::connect(watcher, &WindowWidthWatcher::windowWidthChanged, watcher, update);
    update(watcher->windowWidth());
}

namespace {

// The layout may go before its owner; the binding then has nothing left to set.
void bindMargins(QWidget *owner, QLayout *layout, QMargins (*marginsFor)(int inset))
{
    QPointer<QLayout> target(layout);
    LumenoDesign::onPageInsetChanged(owner, [target, marginsFor](int inset) {
        if (target)
            target->setContentsMargins(marginsFor(inset));
    });
}

} // namespace

void LumenoDesign::bindPagePadding(QWidget *owner, QLayout *layout)
{
    bindMargins(owner, layout, [](int inset) { return QMargins(inset, inset, inset, inset); });
}

void LumenoDesign::bindPageHeaderPadding(QWidget *owner, QLayout *layout)
{
    bindMargins(owner, layout, [](int inset) { return QMargins(inset, 24, inset, 8); });
}

void LumenoDesign::bindPageSideInset(QWidget *owner, QLayout *layout)
{
    bindMargins(owner, layout, [](int inset) { return QMargins(inset, 0, inset, 0); });
}

} // namespace korvik::design
