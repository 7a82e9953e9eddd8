#include "app/design/height_cached_column.h"

namespace korvik::design {

const HeightCachedColumn::Entry &HeightCachedColumn::entryFor(int width) const
{
    for (const Entry &entry : m_entries) {
        if (entry.width == width)
            return entry;
    }
    Entry &entry = m_entries[m_next];
    m_next = (m_next + 1) % m_entries.size();
    // QBoxLayout's minimum asks heightForWidth() again, virtually: the height is in place
    // by then, and its own entry for this width holds the minimum.
    entry.width = width;
    entry.height = QVBoxLayout::heightForWidth(width);
    entry.minimumHeight = QVBoxLayout::minimumHeightForWidth(width);
    return entry;
}

int HeightCachedColumn::heightForWidth(int width) const
{
    if (!hasHeightForWidth())
        return -1;
    return entryFor(width).height;
}

int HeightCachedColumn::minimumHeightForWidth(int width) const
{
    if (!hasHeightForWidth())
        return -1;
    return entryFor(width).minimumHeight;
}

void HeightCachedColumn::invalidate()
{
    m_entries.fill(Entry{});
    QVBoxLayout::invalidate();
}

} // namespace korvik::design
