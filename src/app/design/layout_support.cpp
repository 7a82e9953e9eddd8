#include "app/design/layout_support.h"

#include <QLayoutItem>

#include <algorithm>

namespace korvik::design {

int itemHeightFor(const QLayoutItem *item, int width)
{
    const int height = item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
    return std::clamp(height, item->minimumSize().height(),
                      std::max(item->minimumSize().height(), item->maximumSize().height()));
}

int shareStart(int length, int weightBefore, int totalWeight)
{
    if (totalWeight <= 0)
        return 0;
    return static_cast<int>((static_cast<qint64>(length) * weightBefore + totalWeight / 2) / totalWeight);
}

} // namespace korvik::design
