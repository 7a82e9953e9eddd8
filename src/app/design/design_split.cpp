/*
 * Passes two widgets and a breakpoint to a responsive row layout, then asks that same layout which
 * arrangement the present width gives.
 */
#include "app/design/design_split.h"

#include "app/design/responsive_row_layout.h"

namespace korvik::design {

DesignSplit::DesignSplit(QWidget *main, QWidget *side, int breakpoint, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("design-split"));
    auto *layout = new ResponsiveRowLayout({.breakpoint = breakpoint, .spacing = 16, .equalHeights = false}, this);
    layout->addWidget(main, 7);
    layout->addWidget(side, 3);
}

// The cast relies on the constructor having installed this layout type on the widget.
bool DesignSplit::isSideBySide() const
{
    return static_cast<const ResponsiveRowLayout *>(layout())->isSideBySide(width());
}

} // namespace korvik::design
