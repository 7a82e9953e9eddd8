/*
 * Puts equally stretched, fixed-height actions into a ResponsiveRowLayout, which decides from the
 * width whether they stand side by side.
 */
#include "app/design/lumeno_action_row.h"

#include "app/design/responsive_row_layout.h"

namespace korvik::design {

LumenoActionRow::LumenoActionRow(const QList<QWidget *> &actions, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("lumeno-action-row"));
    auto *layout = new ResponsiveRowLayout({.breakpoint = sideBySideWidth,
                                            .spacing = 8,
                                            .gapAfterEach = true,
                                            .equalHeights = true,
                                            .fixedItemHeight = actionHeight},
                                           this);
    for (QWidget *action : actions) {
        action->setFixedHeight(actionHeight);
        layout->addWidget(action, 1);
    }
}

bool LumenoActionRow::isSideBySide() const
{
    // The cast is unchecked, so the row must keep the layout its constructor made; the answer is
    // for the current width, which a resize can change.
    return static_cast<const ResponsiveRowLayout *>(layout())->isSideBySide(width());
}

} // namespace korvik::design
