/*
 * Keeps one current tab index within 0 to length - 1 and passes each real change first to the
 * bound stack, then to the listeners of indexChanged.
 */
#include "app/design/design_tab_controller.h"

#include <QStackedWidget>
#include <QWidget>

#include <algorithm>

namespace korvik::design {

// A length below 1 becomes 1, which keeps the clamp range valid: length 0 with index 3 gives
// length 1 and index 0.
DesignTabController::DesignTabController(int length, QWidget *page, int initialIndex)
    : QObject(page), m_length(std::max(1, length)), m_index(std::clamp(initialIndex, 0, m_length - 1))
{
    setObjectName(QStringLiteral("design-tab-controller"));
}

void DesignTabController::setIndex(int index)
{
    index = std::clamp(index, 0, m_length - 1);
    if (index == m_index)
        return;
    // Stored before anyone is told, so a listener that sets the same index again returns early.
    m_index = index;
    if (m_stack)
        m_stack->setCurrentIndex(index);
    emit indexChanged(index);
}

void DesignTabController::animateTo(int index)
{
    setIndex(index);
}

void DesignTabController::bindStack(QStackedWidget *stack)
{
    m_stack = stack;
    if (m_stack)
        m_stack->setCurrentIndex(m_index);
}

DesignTabController *DesignTabController::of(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (auto *controller = w->findChild<DesignTabController *>(QString(), Qt::FindDirectChildrenOnly))
            return controller;
    return nullptr;
}

} // namespace korvik::design
