#pragma once

class QLayoutItem;

namespace korvik::design {

// The height `item` wants at `width`: its height for that width when it has one, else its
// preferred height, within its minimum and maximum.
int itemHeightFor(const QLayoutItem *item, int width);

// Start of the `index`-th of `count` shares (weights summing to `total`) of `length`,
// rounded so that the shares always add up to exactly `length`.
int shareStart(int length, int weightBefore, int totalWeight);

} // namespace korvik::design
