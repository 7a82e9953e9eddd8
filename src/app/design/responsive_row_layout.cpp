/*
 * Arranges items in a row or a stack, whichever the offered width allows. The same routine,
 * arrange(), serves measuring and placing: heightForWidth() runs it without moving anything, and
 * setGeometry() runs it with the final rectangle, so the height asked for and the height used
 * follow the same rules. Empty items, such as hidden widgets, take neither a share nor a gap. The
 * layout owns its items until takeAt() hands one over.
 */
#include "app/design/responsive_row_layout.h"

#include "app/design/layout_support.h"

#include <QWidget>

#include <algorithm>

namespace korvik::design {

ResponsiveRowLayout::ResponsiveRowLayout(Options options, QWidget *parent) : QLayout(parent), m_options(options)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(options.spacing);
}

ResponsiveRowLayout::~ResponsiveRowLayout()
{
    // QLayout does not delete the items of a subclass, so they are freed here; the widgets belong
    // to their parent widget.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void ResponsiveRowLayout::addWidget(QWidget *widget, int share)
{
    addChildWidget(widget);
    // A share below 1 counts as 1, which keeps the sum of shares that arrange() divides by above
    // zero.
    m_entries.append({new QWidgetItem(widget), std::max(1, share)});
    invalidate();
}

void ResponsiveRowLayout::addItem(QLayoutItem *item)
{
    m_entries.append({item, 1});
    invalidate();
}

int ResponsiveRowLayout::count() const
{
    return static_cast<int>(m_entries.size());
}

QLayoutItem *ResponsiveRowLayout::itemAt(int index) const
{
    return index >= 0 && index < m_entries.size() ? m_entries.at(index).item : nullptr;
}

QLayoutItem *ResponsiveRowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_entries.size())
        return nullptr;
    QLayoutItem *item = m_entries.takeAt(index).item;
    invalidate();
    return item;
}

bool ResponsiveRowLayout::isSideBySide(int width) const
{
    return width >= m_options.breakpoint;
}

Qt::Orientations ResponsiveRowLayout::expandingDirections() const
{
    return Qt::Horizontal;
}

bool ResponsiveRowLayout::hasHeightForWidth() const
{
    return true;
}

int ResponsiveRowLayout::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    // arrange() gets the width without the margins, so the breakpoint is compared with the inner
    // width, here and in setGeometry().
    return arrange(QRect(0, 0, width - m.left() - m.right(), 0), false) + m.top() + m.bottom();
}

// The preferred width is that of the widest item: the layout is meant to be given the
// width of its column and to decide from it, not to ask for the width of a full row.
QSize ResponsiveRowLayout::sizeHint() const
{
    int width = 0;
    for (const Entry &entry : m_entries)
        if (!entry.item->isEmpty())
            width = std::max(width, entry.item->sizeHint().width());
    const QMargins m = contentsMargins();
    width += m.left() + m.right();
    // At this width the items are normally stacked, so the preferred height is that of the stack,
    // unless the widest item alone reaches the breakpoint.
    return QSize(width, heightForWidth(width));
}

QSize ResponsiveRowLayout::minimumSize() const
{
    int width = 0;
    for (const Entry &entry : m_entries)
        if (!entry.item->isEmpty())
            width = std::max(width, entry.item->minimumSize().width());
    const QMargins m = contentsMargins();
    // The height holds only the margins, because the real height depends on the width and comes
    // from heightForWidth().
    return QSize(width + m.left() + m.right(), m.top() + m.bottom());
}

void ResponsiveRowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect.marginsRemoved(contentsMargins()), true);
}

int ResponsiveRowLayout::arrange(const QRect &rect, bool apply) const
{
    QList<const Entry *> shown;
    for (const Entry &entry : m_entries)
        if (!entry.item->isEmpty())
            shown.append(&entry);
    const int n = static_cast<int>(shown.size());
    // With nothing shown there is no trailing gap either, even with gapAfterEach.
    if (n == 0)
        return 0;
    const int spacing = m_options.spacing;
    const int width = rect.width();
    auto heightOf = [this](const QLayoutItem *item, int w) {
        return m_options.fixedItemHeight >= 0 ? m_options.fixedItemHeight : itemHeightFor(item, w);
    };

    if (isSideBySide(width)) {
        // Three items with a spacing of 16 at a width of 900 lose 32 to gaps and share 868; with
        // gapAfterEach they lose 48 and share 852.
        const int gaps = spacing * (m_options.gapAfterEach ? n : n - 1);
        const int available = std::max(0, width - gaps);
        int totalShares = 0;
        for (const Entry *entry : shown)
            totalShares += entry->share;
        QList<QRect> cells;
        int before = 0;
        int rowHeight = 0;
        for (int i = 0; i < n; ++i) {
            const int start = shareStart(available, before, totalShares);
            before += shown[i]->share;
            // A cell ends where the same call puts the start of the next one, so rounding leaves
            // no hole or overlap between neighbours.
            const int cellWidth = shareStart(available, before, totalShares) - start;
            const int height = heightOf(shown[i]->item, cellWidth);
            rowHeight = std::max(rowHeight, height);
            // The start leaves the gaps out, so the i gaps already passed are added here.
            cells.append(QRect(rect.x() + start + i * spacing, rect.y(), cellWidth, height));
        }
        // Placing waits for a second pass because the row height is known only after the last item
        // has been measured.
        if (apply) {
            for (int i = 0; i < n; ++i) {
                QRect cell = cells[i];
                if (m_options.equalHeights)
                    cell.setHeight(rowHeight);
                shown[i]->item->setGeometry(cell);
            }
        }
        return rowHeight;
    }

    int y = 0;
    for (int i = 0; i < n; ++i) {
        const int height = heightOf(shown[i]->item, width);
        if (apply)
            shown[i]->item->setGeometry(QRect(rect.x(), rect.y() + y, width, height));
        y += height;
        // Items of 100 and 50 with a spacing of 16 give 166, or 182 with gapAfterEach.
        if (i < n - 1 || m_options.gapAfterEach)
            y += spacing;
    }
    return y;
}

} // namespace korvik::design
