#pragma once

// Sees every change of one navigator's page stack, after it happened, in the order the
// changes were made. The app shell's route mirror and the route diagnostics are observers.
// `previousRoute` is the route that is (or stays) below: after a pop it is the new top;
// null when there is none. The routes passed in stay valid until control returns to the
// event loop; an observer must drop a route it keeps once it was popped, removed or
// replaced.
//
// Observers are not owned: remove one (Navigator::removeObserver) before destroying it,
// unless the navigator goes first.

namespace korvik::app::navigation {

class Route;

class NavigatorObserver
{
public:
    virtual ~NavigatorObserver() = default;

    virtual void didPush(Route * /*route*/, Route * /*previousRoute*/) {}
    virtual void didPop(Route * /*route*/, Route * /*previousRoute*/) {}
    virtual void didRemove(Route * /*route*/, Route * /*previousRoute*/) {}
    virtual void didReplace(Route * /*newRoute*/, Route * /*oldRoute*/) {}
};

} // namespace korvik::app::navigation
