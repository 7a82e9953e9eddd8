/*
 * Lays out widgets in equal-height rows, with a column count that follows the width. DesignGrid
 * hands its children to a private layout, and one routine, arrange, both measures and places them,
 * so the height reported for a width matches the geometry later applied. The column rule is a
 * static function shared by the layout and by callers of the widget.
 */
#include "app/design/design_grid.h"

#include "app/design/layout_support.h"

#include <QLayout>

#include <algorithm>

namespace korvik::design {

namespace {

class GridLayout final : public QLayout
{
public:
    GridLayout(QWidget *parent, int minTileWidth, int maxColumns, int spacing)
        : QLayout(parent), m_minTileWidth(minTileWidth), m_maxColumns(maxColumns), m_spacing(spacing)
    {
        setContentsMargins(0, 0, 0, 0);
    }
    ~GridLayout() override
    {
        // The layout owns its items; takeAt returns null once the list is empty, which ends the
        // loop.
        while (QLayoutItem *item = takeAt(0))
            delete item;
    }

    void addItem(QLayoutItem *item) override { m_items.append(item); }
    int count() const override { return static_cast<int>(m_items.size()); }
    // value() yields null for an index out of range, as Qt expects when it walks a layout.
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override
    {
        return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
    }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    // At exactly the minimum tile width the column rule gives 1, so the hint is the height of a
    // single column.
    QSize sizeHint() const override { return QSize(m_minTileWidth, heightForWidth(m_minTileWidth)); }
    QSize minimumSize() const override
    {
        int width = 0;
        for (const QLayoutItem *item : m_items)
            width = std::max(width, item->minimumSize().width());
        return QSize(width, 0);
    }
    void setGeometry(const QRect &rect) override
    {
        QLayout::setGeometry(rect);
        arrange(rect, true);
    }
    int columnsFor(int width) const { return DesignGrid::columnsFor(width, m_minTileWidth, m_spacing, m_maxColumns); }

private:
    // Returns the total height; items are moved only when apply is true. Hidden items are left out
    // first, so they take no cell.
    int arrange(const QRect &rect, bool apply) const
    {
        QList<QLayoutItem *> shown;
        for (QLayoutItem *item : m_items)
            if (!item->isEmpty())
                shown.append(item);
        const int columns = columnsFor(rect.width());
        // Width 500, minimum 150 and spacing 16 give 3 columns, and 500 - 32 = 468 is left for the
        // tiles.
        const int available = std::max(0, rect.width() - m_spacing * (columns - 1));
        int y = 0;
        for (int start = 0; start < shown.size(); start += columns) {
            const int end = std::min<int>(static_cast<int>(shown.size()), start + columns);
            int rowHeight = 0;
            for (int i = start; i < end; ++i) {
                const int column = i - start;
                // A tile ends at the boundary where the next one starts, so rounding cannot change
                // the gap between them.
                const int cellWidth =
                    shareStart(available, column + 1, columns) - shareStart(available, column, columns);
                // The tallest tile sets the row height, which must be known before any tile of the
                // row is placed.
                rowHeight = std::max(rowHeight, itemHeightFor(shown[i], cellWidth));
            }
            if (apply) {
                for (int i = start; i < end; ++i) {
                    const int column = i - start;
                    const int x = shareStart(available, column, columns) + column * m_spacing;
                    const int cellWidth =
                        shareStart(available, column + 1, columns) - shareStart(available, column, columns);
                    shown[i]->setGeometry(QRect(rect.x() + x, rect.y() + y, cellWidth, rowHeight));
                }
            }
            y += rowHeight;
            if (end < shown.size())
                y += m_spacing;
        }
        return y;
    }

    QList<QLayoutItem *> m_items;
    int m_minTileWidth;
    int m_maxColumns;
    int m_spacing;
};

} // namespace

DesignGrid::DesignGrid(const QList<QWidget *> &children, int minTileWidth, int maxColumns, int spacing, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("design-grid"));
    auto *layout = new GridLayout(this, minTileWidth, maxColumns, spacing);
    for (QWidget *child : children)
        layout->addWidget(child);
}

int DesignGrid::columnsFor(int width, int minTileWidth, int spacing, int maxColumns)
{
    // n tiles need only n - 1 gaps, so one spacing is added to the width: (500 + 16) / (150 + 16)
    // = 3. The max keeps the divisor positive.
    const int columns = (width + spacing) / std::max(1, minTileWidth + spacing);
    return std::clamp(columns, 1, std::max(1, maxColumns));
}

int DesignGrid::columnCount() const
{
    // The cast relies on the constructor having installed a GridLayout. The result counts the
    // columns that fit, even with fewer children.
    return static_cast<const GridLayout *>(layout())->columnsFor(width());
}

} // namespace korvik::design
