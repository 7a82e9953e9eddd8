#pragma once

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <array>

namespace korvik::design {

// A box layout that remembers its height and minimum height for the last few widths until it
// is invalidated. A scroll area asks its content at two widths in turn (with and without its
// scroll bar) and QBoxLayout keeps one, so every relayout of a long form measured each box,
// and each word-wrapped label in it, again and again. Any change of an item invalidates this
// layout as it does QBoxLayout's own single entry, so the answers stay the same. It stays a
// QVBoxLayout or QHBoxLayout for code that casts to one.
template <typename Box> class HeightCached : public Box
{
public:
    using Box::Box;

    int heightForWidth(int width) const override;
    int minimumHeightForWidth(int width) const override;
    void invalidate() override;

private:
    struct Entry
    {
        int width = -1;
        int height = 0;
        int minimumHeight = 0;
    };
    const Entry &entryFor(int width) const;

    mutable std::array<Entry, 3> m_entries;
    mutable std::size_t m_next = 0;
};

using HeightCachedColumn = HeightCached<QVBoxLayout>;
using HeightCachedRow = HeightCached<QHBoxLayout>;

extern template class HeightCached<QVBoxLayout>;
extern template class HeightCached<QHBoxLayout>;

} // namespace korvik::design
