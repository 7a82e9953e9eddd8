/*
 * Places items left to right in runs. heightForWidth() and setGeometry() share arrange(), so the
 * height promised for a width is the one the placing uses. Items whose isEmpty() is true, such as
 * hidden widgets, take no room and no spacing. setGeometry() ends by recording what each item
 * answered, and invalidate() compares against that record to decide whether a change has to travel
 * further up.
 */
#include "app/design/flow_layout.h"

#include <QWidget>

#include <algorithm>

namespace korvik::design {

FlowLayout::FlowLayout(int spacing, int runSpacing, QWidget *parent)
    : QLayout(parent), m_spacing(spacing), m_runSpacing(runSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // QLayout does not delete the items of a subclass, so the layout frees the ones it still
    // holds; one handed out by takeAt() belongs to the caller.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::setRunAlignment(Qt::Alignment alignment)
{
    if (alignment == m_runAlignment)
        return;
    m_runAlignment = alignment;
    // The recorded answers do not include the alignment, so without this invalidate() would find
    // nothing changed and return early.
    m_hasArranged = false;
    invalidate();
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
    invalidate();
}

int FlowLayout::count() const
{
    return static_cast<int>(m_items.size());
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    return m_items.value(index);
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem *item = m_items.takeAt(index);
    invalidate();
    return item;
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    return arrange(QRect(0, 0, width - m.left() - m.right(), 0), false) + m.top() + m.bottom();
}

QSize FlowLayout::sizeHint() const
{
    // Everything in one run: visible items 40 and 50 wide with spacing 8 ask for 98 plus the
    // margins.
    int width = 0;
    int height = 0;
    bool first = true;
    for (const QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        width += item->sizeHint().width() + (first ? 0 : m_spacing);
        height = std::max(height, item->sizeHint().height());
        first = false;
    }
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem *item : m_items)
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect.marginsRemoved(contentsMargins()), true);
    m_comparing = true;
    m_arranged = itemAnswers();
    m_comparing = false;
    m_arrangedMargins = contentsMargins();
    m_hasArranged = true;
}

QList<FlowLayout::ItemAnswers> FlowLayout::itemAnswers() const
{
    QList<ItemAnswers> answers;
    answers.reserve(m_items.size());
    for (const QLayoutItem *item : m_items)
        answers.append({item, item->isEmpty(), item->sizeHint(), item->minimumSize()});
    return answers;
}

void FlowLayout::invalidate()
{
    // A child whose text changed but not its size asks its way up the whole window at every
    // keystroke; when no item answers differently, the runs stand as they are and neither
    // this layout's answers nor any geometry would change.
    if (m_hasArranged && !m_comparing && m_arrangedMargins == contentsMargins()) {
        // While this is set, an invalidate() caused by the measuring skips the comparison instead
        // of recursing into it.
        m_comparing = true;
        const bool same = itemAnswers() == m_arranged;
        m_comparing = false;
        if (same)
            return;
    }
    m_hasArranged = false;
    QLayout::invalidate();
}

int FlowLayout::usedWidth(int width) const
{
    int used = 0;
    // The margins are not taken off here: width means the room inside them.
    arrange(QRect(0, 0, width, 0), false, &used);
    return used;
}

bool FlowLayout::hasVisibleItems() const
{
    return std::any_of(m_items.begin(), m_items.end(), [](const QLayoutItem *item) { return !item->isEmpty(); });
}

// With width 100, spacing 8 and items 40, 40 and 30 wide, the first two make 88; the third would
// make 126 and opens a second run. At 20 high each and a run spacing of 4, the result is 44.
int FlowLayout::arrange(const QRect &rect, bool apply, int *usedWidth) const
{
    struct Run
    {
        QList<QLayoutItem *> items;
        int width = 0;
        int height = 0;
    };
    QList<Run> runs;
    Run current;
    for (QLayoutItem *item : m_items) {
        if (item->isEmpty())
            continue;
        // An item wider than the row is cut to it, so it fills a run by itself.
        const QSize hint = item->sizeHint().boundedTo(QSize(rect.width(), QWIDGETSIZE_MAX));
        const int needed = current.items.isEmpty() ? hint.width() : current.width + m_spacing + hint.width();
        if (!current.items.isEmpty() && needed > rect.width()) {
            runs.append(current);
            current = Run();
        }
        current.width = current.items.isEmpty() ? hint.width() : current.width + m_spacing + hint.width();
        current.height = std::max(current.height, hint.height());
        current.items.append(item);
    }
    if (!current.items.isEmpty())
        runs.append(current);

    int y = 0;
    int widest = 0;
    for (int r = 0; r < runs.size(); ++r) {
        const Run &run = runs[r];
        widest = std::max(widest, run.width);
        if (apply) {
            // QRect::right() is x + width - 1, hence the + 1 to get the true edge.
            int x = (m_runAlignment & Qt::AlignRight) ? rect.right() + 1 - run.width : rect.x();
            for (QLayoutItem *item : run.items) {
                const QSize hint = item->sizeHint().boundedTo(QSize(rect.width(), QWIDGETSIZE_MAX));
                // Shorter items are centred in the height of their run.
                item->setGeometry(QRect(QPoint(x, rect.y() + y + (run.height - hint.height()) / 2), hint));
                x += hint.width() + m_spacing;
            }
        }
        y += run.height + (r < runs.size() - 1 ? m_runSpacing : 0);
    }
    if (usedWidth)
        *usedWidth = widest;
    return y;
}

} // namespace korvik::design
