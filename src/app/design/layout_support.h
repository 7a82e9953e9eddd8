#pragma once

class QLayout;
class QLayoutItem;

namespace korvik::design {

// The height `item` wants at `width`: its height for that width when it has one, else its
// preferred height, within its minimum and maximum.
int itemHeightFor(const QLayoutItem *item, int width);

// Start of the `index`-th of `count` shares (weights summing to `total`) of `length`,
// rounded so that the shares always add up to exactly `length`.
int shareStart(int length, int weightBefore, int totalWeight);

// Takes every item out of `layout`; their widgets leave the tree at once and are deleted on a
// later turn, so a rebuild may be asked for by a button that is among them, inside its click.
void clearLayoutLater(QLayout *layout);

} // namespace korvik::design
