#pragma once

#include <QMargins>

#include <functional>

class QLayout;
class QWidget;

namespace korvik::design {

// The page insets every page places its content with. They follow the width of the window,
// never the width a component is offered.
class LumenoDesign
{
public:
    LumenoDesign() = delete;

    static constexpr int wideWindowWidth = 600;

    // 24 when the window is at least 600 wide, else 16.
    static int pageInsetForWindowWidth(int windowWidth);
    static int pageInsetFor(const QWidget *widget);
    // The inset on all four sides: the padding of a page's scrolling content.
    static QMargins pagePaddingFor(const QWidget *widget);
    // The inset left and right, 24 at the top and 8 at the bottom: the padding of a page
    // header kept outside the scrolling content.
    static QMargins pageHeaderPaddingFor(const QWidget *widget);

    // Keeps `layout`'s margins at pagePaddingFor(owner) while the owner's window resizes.
    static void bindPagePadding(QWidget *owner, QLayout *layout);
    // Keeps `layout`'s margins at pageHeaderPaddingFor(owner) while the window resizes.
    static void bindPageHeaderPadding(QWidget *owner, QLayout *layout);
    // Keeps `layout`'s left and right margins at the page inset (none at the top and bottom)
    // while the window resizes: a bar lined up with the page below it.
    static void bindPageSideInset(QWidget *owner, QLayout *layout);
    // Calls `apply` with the current inset now and whenever it changes; the binding lives
    // as long as `owner`.
    static void onPageInsetChanged(QWidget *owner, std::function<void(int inset)> apply);
};

} // namespace korvik::design
