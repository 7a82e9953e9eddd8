/*
 * Paints a long scrolling list of invoices from kept pixmaps, while real card widgets exist only
 * for rows the pointer reaches or a caller asks for. One hidden card, the stamp, is refilled row
 * by row to measure heights and draw pictures. Rows not yet measured count with an estimated
 * height in the table of row tops, which positions rows, answers hit tests and sets the widget's
 * height. Resizing, scrolling and model resets all lead to layoutRows, which measures the rows
 * around the viewport, corrects the table and takes back idle cards. Whatever changes row heights
 * must rebuild the table before laying out.
 */
#include "features/invoices/presentation/invoice_rows_view.h"

#include "features/invoices/presentation/invoice_card.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace korvik::invoices {

namespace {

// Pixels kept for rows near the view, in KiB (a few screens of rows).
constexpr int kPictureBudgetKiB = 24 * 1024;
// Live cards beyond the ones that are busy: the row under the pointer and a few asked for.
constexpr int kLiveCards = 4;

} // namespace

// --- InvoiceRowDelegate

InvoiceRowDelegate::InvoiceRowDelegate(QWidget *host, InvoicePages pages)
    : QAbstractItemDelegate(host), m_host(host), m_pages(std::move(pages)), m_pictures(kPictureBudgetKiB)
{
}

InvoiceRowDelegate::~InvoiceRowDelegate() = default;

// Nothing is forgotten here: the form is part of the picture key, and the next measurement sees
// the changed form and starts a new height generation.
void InvoiceRowDelegate::setTableRows(bool tableRows)
{
    if (tableRows == m_tableRows)
        return;
    m_tableRows = tableRows;
    if (m_stamp)
        m_stamp->setTableRow(tableRows);
}

void InvoiceRowDelegate::setDocumentName(const std::optional<QString> &name)
{
    if (name == m_documentName)
        return;
    m_documentName = name;
    if (m_stamp)
        m_stamp->setDocumentName(name);
    // The name is not part of the picture key, so pictures and heights made with the old name have
    // to be dropped by hand.
    forget();
}

// Heights live in the rows themselves, so they are not cleared one by one: advancing the
// generation makes heightIn answer -1 for every one kept under an older number.
void InvoiceRowDelegate::forget()
{
    m_pictures.clear();
    ++m_generation;
}

// The serial belongs to one row value, so a changed document gets a new key without any clearing.
// Serial 12 at width 760 gives "12/760/t" as a table row and "12/760/c" as a card.
QString InvoiceRowDelegate::keyOf(const InvoiceListRow &row, int width) const
{
    return QStringLiteral("%1/%2/%3").arg(row.serial).arg(width).arg(m_tableRows ? 't' : 'c');
}

// Refills the single shared stamp, so the returned card shows this row only until the next call.
// It is made on first use, stays hidden and lets mouse events through.
InvoiceCard *InvoiceRowDelegate::stampFor(const InvoiceListRow &row, int width) const
{
    if (!m_stamp) {
        m_stamp = new InvoiceCard(row.item, false, m_tableRows, m_pages, m_host);
        m_stamp->setObjectName(QStringLiteral("invoiceRowStamp"));
        m_stamp->setDrawingOnly(true);
        m_stamp->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_stamp->hide();
        m_stamp->setDocumentName(m_documentName);
    }
    m_stamp->setTableRow(m_tableRows);
    m_stamp->setItem(row.item);
    const int height = m_stamp->heightForWidth(width);
    if (m_stamp->size() != QSize(width, height))
        m_stamp->resize(width, height);
    return m_stamp;
}

// Kept heights hold for one width and one form at a time. A change of either advances the
// generation, so going from 760 to 700 and back measures the rows again.
quint64 InvoiceRowDelegate::generationFor(int width) const
{
    if (width != m_heightsWidth || m_tableRows != m_heightsTable) {
        ++m_generation;
        m_heightsWidth = width;
        m_heightsTable = m_tableRows;
    }
    return m_generation;
}

// Never measures and never advances the generation, so it can be asked for every row of a long
// list. While the width or form differs from the last measured one, every row gets the fallback.
int InvoiceRowDelegate::knownHeight(const InvoiceListRow &row, int width, int otherwise) const
{
    if (width != m_heightsWidth || m_tableRows != m_heightsTable)
        return otherwise;
    const int height = row.heightIn(m_generation);
    return height >= 0 ? height : otherwise;
}

int InvoiceRowDelegate::heightOf(const InvoiceListRow &row, int width) const
{
    const quint64 generation = generationFor(width);
    const int known = row.heightIn(generation);
    if (known >= 0)
        return known;
    const int height = stampFor(row, width)->heightForWidth(width);
    row.keepHeight(generation, height);
    return height;
}

void InvoiceRowDelegate::paintRow(QPainter *painter, const InvoiceListRow &row, const QRect &rect) const
{
    if (rect.isEmpty())
        return;
    const QString key = keyOf(row, rect.width());
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    QPixmap *picture = m_pictures.object(key);
    // A picture drawn at an estimated height fails this size check once the row is measured, and
    // the new one replaces it under the same key.
    if (!picture || picture->deviceIndependentSize().toSize() != rect.size()) {
        InvoiceCard *stamp = stampFor(row, rect.width());
        stamp->resize(rect.size());
        auto *drawn = new QPixmap((QSizeF(rect.size()) * ratio).toSize());
        drawn->setDevicePixelRatio(ratio);
        drawn->fill(Qt::transparent);
        // Drawing children without the window background keeps the pixels the card does not paint
        // transparent.
        stamp->render(drawn, QPoint(), QRegion(), QWidget::DrawChildren);
        // Cost in KiB at four bytes a pixel: 760 by 100 at ratio 1 is 304000 bytes, so 296, and
        // the budget holds about 83 such pictures. The 64-bit product avoids overflow, and a tiny
        // picture still costs 1.
        const int cost = std::max(1, int(qint64(drawn->width()) * drawn->height() * 4 / 1024));
        m_pictures.insert(key, drawn, cost);
        // The cache owns the pixmap from the insert on and deletes it at once if its cost exceeds
        // the budget, so the pointer is looked up again instead of reusing the one inserted.
        picture = m_pictures.object(key);
        if (!picture) // larger than the whole budget: drawn once, not kept
            return;
    }
    painter->drawPixmap(rect.topLeft(), *picture);
}

void InvoiceRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *row = static_cast<const InvoiceListRow *>(index.data(InvoiceListModel::RowRole).value<const void *>());
    if (row)
        paintRow(painter, *row, option.rect);
}

QSize InvoiceRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *row = static_cast<const InvoiceListRow *>(index.data(InvoiceListModel::RowRole).value<const void *>());
    // A style option without a rectangle has no width to measure at, so 760 stands in for it.
    const int width = option.rect.width() > 0 ? option.rect.width() : 760;
    return QSize(width, row ? heightOf(*row, width) : 0);
}

// --- InvoiceRowsView

InvoiceRowsView::InvoiceRowsView(InvoiceListModel *model, InvoicePages pages, QWidget *parent)
    : QWidget(parent), m_model(model), m_pages(pages), m_delegate(new InvoiceRowDelegate(this, std::move(pages)))
{
    setObjectName(QStringLiteral("invoiceRows"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Without tracking, move events would come only while a button is held, and hovering could not
    // bring up a live card.
    setMouseTracking(true);
    connect(m_model, &QAbstractItemModel::modelReset, this, &InvoiceRowsView::modelReset);
    // Also gives the offsets their closing entry, which viewWindow and rowAt rely on even when the
    // list is empty.
    modelReset();
}

InvoiceRowsView::~InvoiceRowsView() = default;

void InvoiceRowsView::setTableRows(bool tableRows)
{
    if (tableRows == m_tableRows)
        return;
    m_tableRows = tableRows;
    // The delegate has to change first: the rebuilt offsets then fall back to the estimate for
    // every row until layoutRows measures those near the view.
    m_delegate->setTableRows(tableRows);
    for (InvoiceCard *card : std::as_const(m_bound))
        card->setTableRow(tableRows);
    for (InvoiceCard *card : std::as_const(m_spare))
        card->setTableRow(tableRows);
    recomputeOffsets();
    layoutRows();
}

void InvoiceRowsView::setDocumentName(const std::optional<QString> &name)
{
    m_delegate->setDocumentName(name);
    recomputeOffsets();
    layoutRows();
}

// Rebuilds the card map by document id, because row numbers mean nothing across a reset. The
// contains check keeps two cards from claiming the same row.
void InvoiceRowsView::modelReset()
{
    const int count = m_model->shownCount();
    // A live card follows its document to its new row; a busy one keeps it even when it left.
    QHash<int, InvoiceCard *> bound;
    for (auto it = m_bound.constBegin(); it != m_bound.constEnd(); ++it) {
        InvoiceCard *card = it.value();
        const qint64 id = card->item().invoice.id;
        int found = -1;
        for (int i = 0; i < count; ++i) {
            if (m_model->rowAt(i)->item.invoice.id == id) {
                found = i;
                break;
            }
        }
        if (found >= 0 && !bound.contains(found)) {
            card->setItem(m_model->rowAt(found)->item);
            bound.insert(found, card);
        } else if (card->isBusy()) {
            card->hide();
            // Busy cards without a row are parked under negative keys. The map grows with each
            // insert, so the keys stay distinct: with two entries already in, the next is -3. A
            // later reset that lists the document again gives the card its row back.
            bound.insert(-1 - static_cast<int>(bound.size()), card);
        } else {
            card->hide();
            m_spare.append(card);
        }
    }
    m_bound = std::move(bound);
    recomputeOffsets();
    layoutRows();
    update();
}

// The hash has no order, so the keys are sorted to return cards from top to bottom. Parked cards
// have negative keys and are left out.
QList<InvoiceCard *> InvoiceRowsView::shownCards() const
{
    QList<int> rows = m_bound.keys();
    std::sort(rows.begin(), rows.end());
    QList<InvoiceCard *> cards;
    for (int row : rows) {
        if (row >= 0 && m_bound.value(row)->isVisible())
            cards.append(m_bound.value(row));
    }
    return cards;
}

int InvoiceRowsView::cardCount() const
{
    return static_cast<int>(m_bound.size() + m_spare.size());
}

// Binding may take an idle card from another row, so a pointer from an earlier call can end up
// showing a different document. The next layout takes the card back if its row is outside the
// window and it is not busy.
InvoiceCard *InvoiceRowsView::cardAt(int row)
{
    if (row < 0 || row >= m_model->shownCount())
        return nullptr;
    if (InvoiceCard *card = m_bound.value(row, nullptr))
        return card;
    InvoiceCard *card = bindCard(row);
    placeCards();
    return card;
}

QRect InvoiceRowsView::rowRect(int row) const
{
    if (row < 0 || row >= m_model->shownCount())
        return {};
    const int top = m_offsets[static_cast<size_t>(row)];
    return QRect(0, top, width(), m_offsets[static_cast<size_t>(row) + 1] - top - gap());
}

// The window reaches one viewport height beyond the visible part on both sides: with the view at
// 1000 and a viewport of 600 it runs from 400 to 2200. The view top is negative while the list
// starts below the viewport's upper edge, so callers clamp it.
std::pair<int, int> InvoiceRowsView::viewWindow(int *viewTop) const
{
    int top = 0;
    // Outside a scroll area (not placed yet) the rows of two window heights, not all of them.
    int bottom = std::min(m_offsets.back(), 2 * std::max(window()->height(), 480));
    int view = 0;
    if (m_scrollArea && m_scrollArea->widget() && m_scrollArea->widget()->isAncestorOf(this)) {
        const int screen = m_scrollArea->viewport()->height();
        view = -mapTo(m_scrollArea->viewport(), QPoint(0, 0)).y();
        top = view - screen;
        bottom = view + 2 * screen;
    }
    if (viewTop)
        *viewTop = view;
    return {top, bottom};
}

// Unlike viewWindow this adds no margin: a row counts as soon as part of it, or of the gap below
// it, lies inside the viewport.
QList<int> InvoiceRowsView::rowsInView() const
{
    QList<int> rows;
    const int count = m_model->shownCount();
    if (count == 0)
        return rows;
    int top = 0;
    int bottom = height();
    if (m_scrollArea && m_scrollArea->widget() && m_scrollArea->widget()->isAncestorOf(this)) {
        top = -mapTo(m_scrollArea->viewport(), QPoint(0, 0)).y();
        bottom = top + m_scrollArea->viewport()->height();
    }
    for (int row = rowAt(std::max(0, top)); row < count && m_offsets[static_cast<size_t>(row)] < bottom; ++row)
        rows.append(row);
    return rows;
}

bool InvoiceRowsView::event(QEvent *event)
{
    // ParentChange reaches only the widget that was moved itself, so Show catches the case where
    // an ancestor was put into a scroll area.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        attachScrollArea();
    return QWidget::event(event);
}

void InvoiceRowsView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    switch (event->type()) {
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
    case QEvent::FontChange:
        // The pictures carry the old inks and metrics.
        m_delegate->forget();
        recomputeOffsets();
        layoutRows();
        update();
        break;
    default:
        break;
    }
}

void InvoiceRowsView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutRows();
}

void InvoiceRowsView::mouseMoveEvent(QMouseEvent *event)
{
    QWidget::mouseMoveEvent(event);
    if (m_model->shownCount() == 0)
        return;
    const int row = rowAt(event->position().toPoint().y());
    // Once bound, the card lies over its row and takes the mouse itself. Rows that have a card are
    // skipped to avoid binding them twice.
    if (row < m_model->shownCount() && !m_bound.contains(row)) {
        bindCard(row);
        placeCards();
    }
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
    // Drops the connections to the former scroll bar, or its movements would go on triggering
    // layouts here.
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
    return m_delegate->knownHeight(*m_model->rowAt(row), width(), m_estimate) + gap();
}

// Entry i is the top of row i, and one more entry closes the last row. Two rows of 100 with a gap
// of 10 give 0, 110, 220 and a widget height of 210, as no gap follows the last row. Setting the
// height can resize the widget and so re-enter layoutRows.
void InvoiceRowsView::recomputeOffsets()
{
    const int count = m_model->shownCount();
    m_offsets.assign(static_cast<size_t>(count) + 1, 0);
    for (int i = 0; i < count; ++i)
        m_offsets[static_cast<size_t>(i) + 1] = m_offsets[static_cast<size_t>(i)] + heightOf(i);
    const int total = count > 0 ? m_offsets.back() - gap() : 0;
    if (height() != total || minimumHeight() != total)
        setFixedHeight(total);
}

// The closing entry is left out of the search, so a y below the list gives the last row. With tops
// 0 and 110, y 105 in the gap gives row 0 and y 500 gives row 1. An empty list also gives 0, so
// callers check the count first.
int InvoiceRowsView::rowAt(int y) const
{
    // The last row whose top is at or above y.
    const auto it = std::upper_bound(m_offsets.begin(), m_offsets.end() - 1, y);
    return std::max(0, static_cast<int>(it - m_offsets.begin()) - 1);
}

// Only binds: the caller must run placeCards afterwards to position and show the card. The row
// must be in range and have no card yet, as an insert would overwrite the entry of the old one.
InvoiceCard *InvoiceRowsView::bindCard(int row)
{
    // Live cards beyond the budget go back, the oldest rows first; busy ones stay.
    if (m_bound.size() >= kLiveCards) {
        for (auto it = m_bound.begin(); it != m_bound.end() && m_bound.size() >= kLiveCards;) {
            if (!it.value()->isBusy() && !it.value()->underMouse()) {
                it.value()->hide();
                m_spare.append(it.value());
                it = m_bound.erase(it);
            } else {
                ++it;
            }
        }
    }
    const InvoiceListItem &item = m_model->rowAt(row)->item;
    InvoiceCard *card = nullptr;
    if (!m_spare.isEmpty()) {
        card = m_spare.takeLast();
        card->setTableRow(m_tableRows);
        card->setItem(item);
    } else {
        card = new InvoiceCard(item, false, m_tableRows, m_pages, this);
    }
    m_bound.insert(row, card);
    return card;
}

void InvoiceRowsView::placeCards()
{
    const int count = m_model->shownCount();
    for (auto it = m_bound.constBegin(); it != m_bound.constEnd(); ++it) {
        const int row = it.key();
        if (row < 0 || row >= count) {
            it.value()->hide();
            continue;
        }
        it.value()->setGeometry(rowRect(row));
        it.value()->show();
        it.value()->raise();
    }
}

void InvoiceRowsView::layoutRows()
{
    // Changing the height in here can send a resize or scroll bar signal straight back to this
    // method, and the flag stops that nested run.
    if (m_laying)
        return;
    if (!m_scrollArea)
        attachScrollArea();
    m_laying = true;
    const int count = m_model->shownCount();
    const int rowWidth = width();
    if (rowWidth != m_measuredWidth) {
        m_measuredWidth = rowWidth;
        recomputeOffsets();
    }

    int viewTop = 0;
    auto [windowTop, windowBottom] = viewWindow(&viewTop);
    QScrollBar *bar = m_scrollArea ? m_scrollArea->verticalScrollBar() : nullptr;
    // The row at the top of the view is remembered with its offset, so that the shift caused by
    // measuring can be undone at the end.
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
        bool changed = false;
        for (int row = first; row <= last; ++row) {
            const InvoiceListRow &r = *m_model->rowAt(row);
            // The fallback of -1 tells an unmeasured row from a measured one, which the estimate
            // could not.
            if (m_delegate->knownHeight(r, rowWidth, -1) < 0) {
                m_delegate->heightOf(r, rowWidth);
                changed = true;
            }
        }
        if (!changed)
            break;
        recomputeOffsets();
    }
    // Live cards of rows that left the window go back, except a busy one.
    for (auto it = m_bound.begin(); it != m_bound.end();) {
        const int row = it.key();
        // With an empty list the range is 0 to -1, so every card that is not busy goes back.
        if ((row < first || row > last) && !it.value()->isBusy()) {
            it.value()->hide();
            m_spare.append(it.value());
            it = m_bound.erase(it);
        } else {
            ++it;
        }
    }
    placeCards();
    m_laying = false;
    update();
    // Keep the view on the row it showed: rows above it that were measured now moved it.
    if (bar && count > 0 && anchor < count) {
        const int delta = m_offsets[static_cast<size_t>(anchor)] - anchorOffsetBefore;
        // If ten rows above the anchor each turn out 5 taller than estimated, the bar moves on by
        // 50 and the same row stays in place. The flag is already cleared, so the move starts a
        // fresh layout for the new position. At the top of the list nothing is hidden above, so
        // nothing is corrected.
        if (delta != 0 && viewTop > 0)
            bar->setValue(bar->value() + delta);
    }
}

void InvoiceRowsView::paintEvent(QPaintEvent *event)
{
    const int count = m_model->shownCount();
    if (count == 0)
        return;
    QPainter painter(this);
    const QRect area = event->rect();
    // QRect's bottom is the last row of pixels inside the area, so a row starting exactly there
    // still has to be drawn.
    for (int row = rowAt(std::max(0, area.top())); row < count && m_offsets[static_cast<size_t>(row)] <= area.bottom();
         ++row) {
        // A row with a live card is drawn by the card.
        if (InvoiceCard *card = m_bound.value(row, nullptr); card && card->isVisible())
            continue;
        m_delegate->paintRow(&painter, *m_model->rowAt(row), rowRect(row));
    }
}

} // namespace korvik::invoices
