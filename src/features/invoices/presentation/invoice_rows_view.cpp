#include "features/invoices/presentation/invoice_rows_view.h"

#include "features/invoices/presentation/invoice_card.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace korvik::invoices {

InvoiceRowsView::InvoiceRowsView(InvoicePages pages, QWidget *parent) : QWidget(parent), m_pages(std::move(pages))
{
    setObjectName(QStringLiteral("invoiceRows"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    recomputeOffsets();
}

InvoiceRowsView::~InvoiceRowsView() = default;

void InvoiceRowsView::setEntries(QList<InvoiceWorkspaceEntry> entries)
{
    std::vector<int> heights(static_cast<size_t>(entries.size()), -1);
    // A row showing the same document as before keeps its measured height; the rest are
    // measured again when they get a card.
    for (qsizetype i = 0; i < entries.size() && i < m_entries.size(); ++i) {
        if (entries.at(i) == m_entries.at(i))
            heights[static_cast<size_t>(i)] = m_heights[static_cast<size_t>(i)];
    }
    m_entries = std::move(entries);
    m_heights = std::move(heights);
    recomputeOffsets();
    layoutRows();
}

void InvoiceRowsView::setTableRows(bool tableRows)
{
    if (tableRows == m_tableRows)
        return;
    m_tableRows = tableRows;
    std::fill(m_heights.begin(), m_heights.end(), -1);
    for (InvoiceCard *card : std::as_const(m_bound))
        card->setTableRow(tableRows);
    for (InvoiceCard *card : std::as_const(m_spare))
        card->setTableRow(tableRows);
    recomputeOffsets();
    layoutRows();
}

QList<InvoiceCard *> InvoiceRowsView::shownCards() const
{
    QList<int> rows = m_bound.keys();
    std::sort(rows.begin(), rows.end());
    QList<InvoiceCard *> cards;
    for (int row : rows) {
        if (m_bound.value(row)->isVisible())
            cards.append(m_bound.value(row));
    }
    return cards;
}

int InvoiceRowsView::cardCount() const
{
    return static_cast<int>(m_bound.size() + m_spare.size());
}

InvoiceCard *InvoiceRowsView::cardAt(int row) const
{
    return m_bound.value(row, nullptr);
}

bool InvoiceRowsView::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        attachScrollArea();
    return QWidget::event(event);
}

void InvoiceRowsView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutRows();
}

void InvoiceRowsView::attachScrollArea()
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
        connect(found->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { layoutRows(); });
    }
}

int InvoiceRowsView::heightOf(int row) const
{
    const int measured = m_heights[static_cast<size_t>(row)];
    return (measured >= 0 ? measured : m_estimate) + gap();
}

void InvoiceRowsView::recomputeOffsets()
{
    const int count = static_cast<int>(m_entries.size());
    m_offsets.assign(static_cast<size_t>(count) + 1, 0);
    for (int i = 0; i < count; ++i)
        m_offsets[static_cast<size_t>(i) + 1] = m_offsets[static_cast<size_t>(i)] + heightOf(i);
    const int total = count > 0 ? m_offsets.back() - gap() : 0;
    if (height() != total || minimumHeight() != total)
        setFixedHeight(total);
}

int InvoiceRowsView::rowAt(int y) const
{
    // The last row whose top is at or above y.
    const auto it = std::upper_bound(m_offsets.begin(), m_offsets.end() - 1, y);
    return std::max(0, static_cast<int>(it - m_offsets.begin()) - 1);
}

InvoiceCard *InvoiceRowsView::takeCard()
{
    if (!m_spare.isEmpty())
        return m_spare.takeLast();
    return nullptr;
}

void InvoiceRowsView::layoutRows()
{
    if (m_laying)
        return;
    m_laying = true;
    const int count = static_cast<int>(m_entries.size());
    const int rowWidth = width();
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
        viewTop = -mapTo(m_scrollArea->viewport(), QPoint(0, 0)).y();
        windowTop = viewTop - screen;
        windowBottom = viewTop + 2 * screen;
    }

    const int anchor = count > 0 ? rowAt(std::max(0, viewTop)) : 0;
    const int anchorOffsetBefore = count > 0 ? m_offsets[static_cast<size_t>(anchor)] : 0;

    int first = count > 0 ? rowAt(std::max(0, windowTop)) : 0;
    int last = first - 1;
    // Measuring may change heights, so the window is found again until it stays the same.
    for (int pass = 0; pass < 3 && count > 0; ++pass) {
        first = rowAt(std::max(0, windowTop));
        last = first;
        while (last + 1 < count && m_offsets[static_cast<size_t>(last) + 1] < windowBottom)
            ++last;

        // Cards of rows outside the window go back to the spares, except a busy one, which
        // keeps its document until its action ends.
        for (auto it = m_bound.begin(); it != m_bound.end();) {
            if ((it.key() < first || it.key() > last || it.key() >= count) && !it.value()->isBusy()) {
                it.value()->hide();
                m_spare.append(it.value());
                it = m_bound.erase(it);
            } else {
                ++it;
            }
        }
        bool changed = false;
        for (int row = first; row <= last; ++row) {
            const InvoiceListItem &item = m_entries.at(row).item;
            InvoiceCard *card = m_bound.value(row, nullptr);
            if (card && card->item().invoice.id != item.invoice.id && card->isBusy()) {
                // A busy card stays with its document; the row gets another card.
                m_bound.remove(row);
                card->hide();
                card = nullptr;
            }
            if (!card) {
                card = takeCard();
                if (card)
                    card->setItem(item);
                else
                    card = new InvoiceCard(item, false, m_tableRows, m_pages, this);
                m_bound.insert(row, card);
            } else {
                card->setItem(item);
            }
            int &measured = m_heights[static_cast<size_t>(row)];
            if (measured < 0) {
                measured = card->heightForWidth(rowWidth);
                changed = true;
            }
        }
        if (!changed)
            break;
        recomputeOffsets();
    }

    for (auto it = m_bound.constBegin(); it != m_bound.constEnd(); ++it) {
        const int row = it.key();
        if (row >= count || row < first || row > last) {
            it.value()->hide();
            continue;
        }
        it.value()->setGeometry(0, m_offsets[static_cast<size_t>(row)], rowWidth, m_heights[static_cast<size_t>(row)]);
        it.value()->show();
    }
    m_laying = false;
    // Keep the view on the row it showed: rows above it that were measured now moved it.
    // The new value lays the window out again.
    if (bar && count > 0 && anchor < count) {
        const int delta = m_offsets[static_cast<size_t>(anchor)] - anchorOffsetBefore;
        if (delta != 0 && viewTop > 0)
            bar->setValue(bar->value() + delta);
    }
}

} // namespace korvik::invoices
