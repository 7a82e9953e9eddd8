/*
 * Height and share arithmetic for hand-written layouts, and emptying a layout for a rebuild.
 */
#include "app/design/layout_support.h"

#include <QLayout>
#include <QLayoutItem>
#include <QWidget>

#include <algorithm>

namespace korvik::design {

int itemHeightFor(const QLayoutItem *item, int width)
{
    const int height = item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
    // The upper bound is raised to the minimum, as std::clamp needs low <= high.
    return std::clamp(height, item->minimumSize().height(),
                      std::max(item->minimumSize().height(), item->maximumSize().height()));
}

int shareStart(int length, int weightBefore, int totalWeight)
{
    if (totalWeight <= 0)
        return 0;
    // Length 100 in three equal weights gives starts 0, 33 and 67 and the end 100: shares 33, 34,
    // 33.
    return static_cast<int>((static_cast<qint64>(length) * weightBefore + totalWeight / 2) / totalWeight);
}

void clearLayoutLater(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
}

} // namespace korvik::design
