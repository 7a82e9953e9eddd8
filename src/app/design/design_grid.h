#pragma once

#include <QList>
#include <QWidget>

namespace korvik::design {

// Tiles in rows: as many columns as fit tiles of `minTileWidth` with `spacing` between
// them, from 1 to `maxColumns`; a short last row keeps the tile width of a full one.
class DesignGrid : public QWidget
{
    Q_OBJECT

public:
    DesignGrid(const QList<QWidget *> &children, int minTileWidth, int maxColumns, int spacing = 16,
               QWidget *parent = nullptr);

    // floor((width + spacing) / (minTileWidth + spacing)), clamped to 1..maxColumns.
    static int columnsFor(int width, int minTileWidth, int spacing, int maxColumns);
    int columnCount() const;
};

} // namespace korvik::design
