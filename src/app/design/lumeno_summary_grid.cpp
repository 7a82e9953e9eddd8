/*
 * Hands its children to a responsive row layout in equal shares and answers from that same layout
 * whether they stand in a row.
 */
#include "app/design/lumeno_summary_grid.h"

#include "app/design/responsive_row_layout.h"

namespace korvik::design {

LumenoSummaryGrid::LumenoSummaryGrid(const QList<QWidget *> &children, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("lumeno-summary-grid"));
    auto *layout = new ResponsiveRowLayout({.breakpoint = sideBySideWidth, .spacing = 16}, this);
    for (QWidget *child : children)
        layout->addWidget(child, 1);
}

bool LumenoSummaryGrid::isSideBySide() const
{
    // The cast relies on the constructor's layout staying installed.
    return static_cast<const ResponsiveRowLayout *>(layout())->isSideBySide(width());
}

} // namespace korvik::design
