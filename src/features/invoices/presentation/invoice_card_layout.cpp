/*
 * Places the four blocks of a card by hand and works out the height they need. Size queries and
 * real placement share arrange(): heightForWidth() runs it without applying, setGeometry() runs it
 * with the rectangle to fill, so the height reported to the parent comes from the same arithmetic
 * as the placement. A block is known by its position in m_items, which the constructor sets.
 */
#include "features/invoices/presentation/invoice_card_layout.h"

#include <QWidget>

#include <algorithm>

namespace korvik::invoices {

namespace {

int heightAt(QLayoutItem *item, int width)
{
    // A hidden block counts as 0 high, but the gaps around it stay, since arrange() adds them
    // regardless.
    if (item->isEmpty())
        return 0;
    return item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
}

} // namespace

InvoiceCardLayout::InvoiceCardLayout(QWidget *info, QWidget *amount, QWidget *badges, QWidget *menu, QWidget *parent)
    : QLayout(parent)
{
    for (QWidget *widget : {info, amount, badges, menu}) {
        addChildWidget(widget);
        m_items.append(new QWidgetItem(widget));
    }
}

InvoiceCardLayout::~InvoiceCardLayout()
{
    // Deleting a QWidgetItem leaves its widget alive; the widgets belong to their parent widget.
    qDeleteAll(m_items);
}

void InvoiceCardLayout::addItem(QLayoutItem *item)
{
    // The four blocks are fixed at construction; anything else is not laid out.
    delete item;
}

int InvoiceCardLayout::count() const
{
    return static_cast<int>(m_items.size());
}

QLayoutItem *InvoiceCardLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem *InvoiceCardLayout::takeAt(int index)
{
    // Ownership passes to the caller. With one item gone arrange() places nothing and returns 0.
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

QSize InvoiceCardLayout::sizeHint() const
{
    return QSize(singleRowWidth, heightForWidth(singleRowWidth));
}

QSize InvoiceCardLayout::minimumSize() const
{
    const QMargins m = contentsMargins();
    // Leaves 120 for the content beside the menu button: 168 by 48 without margins.
    return QSize(menuSize + 120 + m.left() + m.right(), menuSize + m.top() + m.bottom());
}

Qt::Orientations InvoiceCardLayout::expandingDirections() const
{
    return Qt::Horizontal;
}

bool InvoiceCardLayout::hasHeightForWidth() const
{
    return true;
}

int InvoiceCardLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

void InvoiceCardLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int InvoiceCardLayout::arrange(const QRect &rect, bool apply) const
{
    if (m_items.size() != 4)
        return 0;
    QLayoutItem *info = m_items[0];
    QLayoutItem *amount = m_items[1];
    QLayoutItem *badges = m_items[2];
    QLayoutItem *menu = m_items[3];
    const QMargins m = contentsMargins();
    const int x = rect.x() + m.left();
    const int y = rect.y() + m.top();
    const int inner = std::max(0, rect.width() - m.left() - m.right());
    const bool singleRow = rect.width() >= singleRowWidth;
    // A height query for some other width must not change what isSingleRow() reports.
    if (apply)
        m_singleRow = singleRow;
    int height = 0;
    if (singleRow) {
        // Without margins a width of 760 leaves 474 to share: 474 * 5 / 8 is 296 for the
        // information, and the amount takes the other 178, so rounding loses no pixel.
        const int flexible = std::max(0, inner - 24 - 16 - badgesWidth - 8 - menuSize);
        const int infoWidth = flexible * 5 / 8;
        const int amountWidth = flexible - infoWidth;
        height = std::max(
            {heightAt(info, infoWidth), heightAt(amount, amountWidth), heightAt(badges, badgesWidth), menuSize});
        if (apply) {
            int left = x;
            info->setGeometry(QRect(left, y, infoWidth, height));
            left += infoWidth + 24;
            amount->setGeometry(QRect(left, y, amountWidth, heightAt(amount, amountWidth)));
            left += amountWidth + 16;
            badges->setGeometry(QRect(left, y, badgesWidth, heightAt(badges, badgesWidth)));
            left += badgesWidth + 8;
            menu->setGeometry(QRect(left, y + (height - menuSize) / 2, menuSize, menuSize));
        }
    } else {
        const int column = std::max(0, inner - 8 - menuSize);
        // The badges get at most 190 and at most half of the column after the gap. Without margins
        // a width of 400 gives a column of 344 and 168 for each; 600 gives 544, where the badges
        // stop at 190 and the amount gets 346.
        const int badgeWidth = std::min(badgesWidth, std::max(0, (column - 8) / 2));
        const int amountWidth = std::max(0, column - 8 - badgeWidth);
        const int infoHeight = heightAt(info, column);
        const int lower = std::max(heightAt(amount, amountWidth), heightAt(badges, badgeWidth));
        height = std::max(infoHeight + 12 + lower, menuSize);
        if (apply) {
            info->setGeometry(QRect(x, y, column, infoHeight));
            amount->setGeometry(QRect(x, y + infoHeight + 12, amountWidth, heightAt(amount, amountWidth)));
            badges->setGeometry(
                QRect(x + amountWidth + 8, y + infoHeight + 12, badgeWidth, heightAt(badges, badgeWidth)));
            menu->setGeometry(QRect(x + column + 8, y + (height - menuSize) / 2, menuSize, menuSize));
        }
    }
    return height + m.top() + m.bottom();
}

} // namespace korvik::invoices
