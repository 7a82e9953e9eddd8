/*
 * Shows a long list of lines with widgets just for those near the visible part. The view itself is
 * as tall as the whole list, so the surrounding scroll area scrolls normally, while layoutRows
 * binds widgets to the lines in a window and recycles those that leave it. Heights start as
 * estimates and are measured when a line gets a widget; m_offsets holds the tops derived from
 * them. So a change of m_rows or m_heights must be followed by recomputeOffsets before layoutRows
 * uses the offsets.
 */
#include "features/kpo/presentation/kpo_rows_view.h"

#include "features/kpo/presentation/kpo_row_widget.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace korvik::kpo {

namespace {

// Stands in for the height of an unmeasured line, so that the total height and the scroll range
// exist before any widget does.
int estimateFor(bool tableRows)
{
    return tableRows ? 64 : 150;
}

} // namespace

KpoRowsView::KpoRowsView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("kpoRows"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Even an empty view needs m_offsets to hold one entry, because layoutRows and rowAt read its
    // end.
    recomputeOffsets();
}

KpoRowsView::~KpoRowsView() = default;

// Lines are compared by position. After an insertion at the top the following lines no longer
// match their old places and are measured again.
void KpoRowsView::setRows(QList<KpoRow> rows)
{
    std::vector<int> heights(static_cast<size_t>(rows.size()), -1);
    // A line showing the same as before keeps its measured height; the rest are measured
    // again when they get a widget.
    for (qsizetype i = 0; i < rows.size() && i < m_rows.size(); ++i) {
        if (rows.at(i) == m_rows.at(i))
            heights[static_cast<size_t>(i)] = m_heights[static_cast<size_t>(i)];
    }
    m_rows = std::move(rows);
    m_heights = std::move(heights);
    recomputeOffsets();
    layoutRows();
}

// Heights of one form say nothing about the other, so they all go back to -1, the mark for not
// measured.
void KpoRowsView::setTableRows(bool tableRows)
{
    if (tableRows == m_tableRows)
        return;
    m_tableRows = tableRows;
    dropWidgets();
    std::fill(m_heights.begin(), m_heights.end(), -1);
    recomputeOffsets();
    layoutRows();
}

// deleteLater leaves the widgets in place until the event loop runs, so they are also hidden now
// and removed from both collections, where a later layout could pick them up.
void KpoRowsView::dropWidgets()
{
    // The two forms lay their labels out differently: widgets of the other form go.
    for (KpoRowWidget *widget : std::as_const(m_bound))
        widget->deleteLater();
    for (KpoRowWidget *widget : std::as_const(m_spare))
        widget->deleteLater();
    for (KpoRowWidget *widget : std::as_const(m_bound))
        widget->hide();
    for (KpoRowWidget *widget : std::as_const(m_spare))
        widget->hide();
    m_bound.clear();
    m_spare.clear();
}

QList<KpoRowWidget *> KpoRowsView::shownRows() const
{
    QList<int> rows = m_bound.keys();
    std::sort(rows.begin(), rows.end());
    QList<KpoRowWidget *> widgets;
    for (int row : rows) {
        if (m_bound.value(row)->isVisible())
            widgets.append(m_bound.value(row));
    }
    return widgets;
}

int KpoRowsView::widgetCount() const
{
    return static_cast<int>(m_bound.size() + m_spare.size());
}

bool KpoRowsView::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        attachScrollArea();
    return QWidget::event(event);
}

void KpoRowsView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutRows();
}

// Finds the nearest enclosing scroll area and listens to its vertical bar. Called again with the
// same area it does nothing, so connections do not pile up; on a change the old bar is
// disconnected first.
void KpoRowsView::attachScrollArea()
{
    QScrollArea *found = nullptr;
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(w)) {
            found = area;
            break;
        }
    }
    if (found == m_scrollArea)
        return;
    if (m_scrollArea)
        disconnect(m_scrollArea->verticalScrollBar(), nullptr, this, nullptr);
    m_scrollArea = found;
    if (found) {
        connect(found->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { layoutRows(); });
        // The range also changes when the viewport or the content changes size without scrolling,
        // which moves the window too.
        connect(found->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { layoutRows(); });
    }
}

int KpoRowsView::heightOf(int row) const
{
    const int measured = m_heights[static_cast<size_t>(row)];
    return (measured >= 0 ? measured : estimateFor(m_tableRows)) + gap();
}

// m_offsets[i] is the top of line i, with one more entry for the end. With gap g, three unmeasured
// table lines give 0, 64+g, 128+2g and 192+3g; the view is 192+2g tall, as the last line has no
// gap below it.
void KpoRowsView::recomputeOffsets()
{
    const int count = static_cast<int>(m_rows.size());
    m_offsets.assign(static_cast<size_t>(count) + 1, 0);
    for (int i = 0; i < count; ++i)
        m_offsets[static_cast<size_t>(i) + 1] = m_offsets[static_cast<size_t>(i)] + heightOf(i);
    const int total = count > 0 ? m_offsets.back() - gap() : 0;
    // Setting the height can trigger a resize and with it layoutRows, so it is skipped when
    // nothing changed.
    if (height() != total || minimumHeight() != total)
        setFixedHeight(total);
}

int KpoRowsView::rowAt(int y) const
{
    // The last line whose top is at or above y.
    const auto it = std::upper_bound(m_offsets.begin(), m_offsets.end() - 1, y);
    return std::max(0, static_cast<int>(it - m_offsets.begin()) - 1);
}

void KpoRowsView::layoutRows()
{
    // Changing the height or the scroll range in here calls back into this method; the flag turns
    // those inner calls away while offsets and widgets are half updated.
    if (m_laying)
        return;
    // The view may have been put into its scroll area after it was made.
    attachScrollArea();
    m_laying = true;
    const int count = static_cast<int>(m_rows.size());
    const int rowWidth = width();
    // Descriptions wrap differently at another width, so the measured heights are void.
    if (rowWidth != m_measuredWidth) {
        m_measuredWidth = rowWidth;
        std::fill(m_heights.begin(), m_heights.end(), -1);
        recomputeOffsets();
    }

    // The window: the part of the view on screen, and one screen above and below it.
    int windowTop = 0;
    int windowBottom = m_offsets.back();
    int viewTop = 0;
    QScrollBar *bar = m_scrollArea ? m_scrollArea->verticalScrollBar() : nullptr;
    if (m_scrollArea && m_scrollArea->widget() && m_scrollArea->widget()->isAncestorOf(this)) {
        const int screen = m_scrollArea->viewport()->height();
        // Where the viewport's top lies within the view. Scrolled 500 into the lines on a screen
        // of 400, viewTop is 500 and the window runs from 100 to 1300.
        viewTop = -mapTo(m_scrollArea->viewport(), QPoint(0, 0)).y();
        windowTop = viewTop - screen;
        windowBottom = viewTop + 2 * screen;
    }

    // The line at the top of the screen and its offset are noted before measuring, for the
    // correction of the scroll position at the end.
    const int anchor = count > 0 ? rowAt(std::max(0, viewTop)) : 0;
    const int anchorOffsetBefore = count > 0 ? m_offsets[static_cast<size_t>(anchor)] : 0;

    int first = 0;
    int last = -1;
    // Measuring may change heights, so the window is found again until it stays the same.
    for (int pass = 0; pass < 3 && count > 0; ++pass) {
        first = rowAt(std::max(0, windowTop));
        last = first;
        while (last + 1 < count && m_offsets[static_cast<size_t>(last) + 1] < windowBottom)
            ++last;

        // Widgets leaving the window are released before new lines are bound, so the loop below
        // can reuse them instead of creating more.
        for (auto it = m_bound.begin(); it != m_bound.end();) {
            if (it.key() < first || it.key() > last || it.key() >= count) {
                it.value()->hide();
                // A waiting widget answers to no line's name.
                it.value()->setObjectName(QString());
                m_spare.append(it.value());
                it = m_bound.erase(it);
            } else {
                ++it;
            }
        }
        bool changed = false;
        for (int row = first; row <= last; ++row) {
            KpoRowWidget *widget = m_bound.value(row, nullptr);
            if (!widget) {
                widget = !m_spare.isEmpty() ? m_spare.takeLast() : new KpoRowWidget(m_tableRows, this);
                m_bound.insert(row, widget);
            }
            // An empty name marks a new or recycled widget. It is bound even if its old row equals
            // the new one, since setRow is what gives it back its name.
            if (widget->objectName().isEmpty() || !(widget->row() == m_rows.at(row)))
                widget->setRow(m_rows.at(row));
            int &measured = m_heights[static_cast<size_t>(row)];
            if (measured < 0) {
                measured = widget->heightForWidth(rowWidth);
                changed = true;
            }
        }
        // Nothing was measured, so the offsets still hold and another pass would find the same
        // window.
        if (!changed)
            break;
        recomputeOffsets();
    }

    for (auto it = m_bound.constBegin(); it != m_bound.constEnd(); ++it) {
        const int row = it.key();
        // With an empty list the passes above do not run, and widgets still bound to former lines
        // are hidden here.
        if (row >= count || row < first || row > last) {
            it.value()->hide();
            continue;
        }
        // Lines from first to last were measured in the last pass, so no -1 reaches the geometry.
        it.value()->setGeometry(0, m_offsets[static_cast<size_t>(row)], rowWidth, m_heights[static_cast<size_t>(row)]);
        it.value()->show();
    }
    // Cleared before the bar is moved, so that the scrolling this causes can lay out the lines at
    // the new position.
    m_laying = false;
    // Keep the view on the line it showed: lines above it that were measured now moved it.
    if (bar && count > 0 && anchor < count) {
        // If a card above the anchor was estimated at 150 and measures 190, the anchor moves down
        // by 40 and the bar follows by 40. With viewTop at 0 or less the view's start is still on
        // screen and nothing needs correcting.
        const int delta = m_offsets[static_cast<size_t>(anchor)] - anchorOffsetBefore;
        if (delta != 0 && viewTop > 0)
            bar->setValue(bar->value() + delta);
    }
}

} // namespace korvik::kpo
