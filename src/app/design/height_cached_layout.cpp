#include "app/design/height_cached_layout.h"

namespace korvik::design {

template <typename Box> auto HeightCached<Box>::entryFor(int width) const -> const Entry &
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
    entry.height = Box::heightForWidth(width);
    entry.minimumHeight = Box::minimumHeightForWidth(width);
    return entry;
}

template <typename Box> int HeightCached<Box>::heightForWidth(int width) const
{
    if (!this->hasHeightForWidth())
        return -1;
    return entryFor(width).height;
}

template <typename Box> int HeightCached<Box>::minimumHeightForWidth(int width) const
{
    if (!this->hasHeightForWidth())
        return -1;
    return entryFor(width).minimumHeight;
}

template <typename Box> void HeightCached<Box>::invalidate()
{
    m_entries.fill(Entry{});
    Box::invalidate();
}

template class HeightCached<QVBoxLayout>;
template class HeightCached<QHBoxLayout>;

} // namespace korvik::design
