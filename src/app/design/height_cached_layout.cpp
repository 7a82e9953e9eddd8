/*
 * Keeps up to three measured widths in m_entries and, after a placing, a snapshot of what the
 * items answered. setGeometry() takes the snapshot; invalidate() measures again and, if nothing
 * differs, returns with both kept, otherwise drops both and lets the box pass the invalidation on.
 * Before the first setGeometry() there is no snapshot, so invalidations go straight through.
 */
#include "app/design/height_cached_layout.h"

namespace korvik::design {

template <typename Box> auto HeightCached<Box>::entryFor(int width) const -> const Entry &
{
    for (const Entry &entry : m_entries) {
        if (entry.width == width)
            return entry;
    }
    // The slots are reused in turn: after widths 300, 290 and 280, a fourth width overwrites the
    // one for 300.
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
    // A box without height-for-width answers -1, and no slot is spent on it.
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

template <typename Box> auto HeightCached<Box>::placing() const -> Placing
{
    Placing now{this->geometry(), this->contentsMargins(), this->spacing(), this->sizeConstraint(), {}};
    const int count = this->count();
    now.items.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QLayoutItem *item = this->itemAt(i);
        ItemAnswers answers{item,
                            item->isEmpty(),
                            item->sizeHint(),
                            item->minimumSize(),
                            item->maximumSize(),
                            item->expandingDirections(),
                            item->alignment(),
                            this->stretch(i)};
        // Asked at the width the item was last given, as that is where a changed text may need
        // another line.
        if (!answers.empty && item->hasHeightForWidth()) {
            const int width = item->geometry().width();
            answers.height = item->heightForWidth(width);
            answers.minimumHeight = item->minimumHeightForWidth(width);
        }
        now.items.append(answers);
    }
    return now;
}

template <typename Box> void HeightCached<Box>::setGeometry(const QRect &rect)
{
    Box::setGeometry(rect);
    m_comparing = true;
    // The snapshot reads the items' geometry, so it comes after the box has placed them.
    m_placed = placing();
    m_comparing = false;
}

template <typename Box> void HeightCached<Box>::invalidate()
{
    if (m_placed && !m_comparing) {
        m_comparing = true;
        bool same = placing() == *m_placed;
        // The places and this box's answers at its width stand; the heights it gave for the
        // other widths its parent asked must too, as the parent keeps them.
        for (const Entry &entry : m_entries) {
            if (same && entry.width >= 0)
                same = Box::heightForWidth(entry.width) == entry.height &&
                       Box::minimumHeightForWidth(entry.width) == entry.minimumHeight;
        }
        m_comparing = false;
        if (same)
            return;
    }
    m_placed.reset();
    m_entries.fill(Entry{});
    Box::invalidate();
}

// The member definitions are in this source, so the two box types the header declares extern are
// instantiated here; another Box needs its own line.
template class HeightCached<QVBoxLayout>;
template class HeightCached<QHBoxLayout>;

} // namespace korvik::design
