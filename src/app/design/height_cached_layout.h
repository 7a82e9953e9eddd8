#pragma once

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <array>
#include <optional>

namespace korvik::design {

// A box layout that remembers its height and minimum height for the last few widths until it
// is invalidated. A scroll area asks its content at two widths in turn (with and without its
// scroll bar) and QBoxLayout keeps one, so every relayout of a long form measured each box,
// and each word-wrapped label in it, again and again. Any change of an item invalidates this
// layout as it does QBoxLayout's own single entry, so the answers stay the same. It stays a
// QVBoxLayout or QHBoxLayout for code that casts to one.
//
// It also ends the walk of an invalidation up the window when nothing it reads of its items
// changed: a child whose text changes but not its size (a figure updated at every keystroke)
// then relays out its own boxes, not the window's.
template <typename Box> class HeightCached : public Box
{
public:
    using Box::Box;

    int heightForWidth(int width) const override;
    int minimumHeightForWidth(int width) const override;
    void invalidate() override;
    void setGeometry(const QRect &rect) override;

private:
    // What the box reads of an item to place it and to answer for itself.
    struct ItemAnswers
    {
        const QLayoutItem *item = nullptr;
        bool empty = false;
        QSize hint;
        QSize minimum;
        QSize maximum;
        Qt::Orientations expanding;
        Qt::Alignment alignment;
        int stretch = 0;
        int height = -1;
        int minimumHeight = -1;
        bool operator==(const ItemAnswers &) const = default;
    };
    // Everything the placing was made from.
    struct Placing
    {
        QRect rect;
        QMargins margins;
        int spacing = 0;
        QLayout::SizeConstraint constraint = QLayout::SetDefaultConstraint;
        QList<ItemAnswers> items;
        bool operator==(const Placing &) const = default;
    };
    Placing placing() const;

    struct Entry
    {
        int width = -1;
        int height = 0;
        int minimumHeight = 0;
    };
    const Entry &entryFor(int width) const;

    mutable std::array<Entry, 3> m_entries;
    mutable std::size_t m_next = 0;
    std::optional<Placing> m_placed;
    // Measuring the items can polish them, which can invalidate this layout again.
    bool m_comparing = false;
};

using HeightCachedColumn = HeightCached<QVBoxLayout>;
using HeightCachedRow = HeightCached<QHBoxLayout>;

extern template class HeightCached<QVBoxLayout>;
extern template class HeightCached<QHBoxLayout>;

} // namespace korvik::design
