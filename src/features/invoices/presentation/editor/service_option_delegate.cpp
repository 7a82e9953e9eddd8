/*
 * Draws list entries as several lines of text and reports row heights to match. lines() does the
 * wrapping, and both paint() and sizeHint() call it with the width from textWidth(), so the
 * reserved height fits what is drawn. A change to padding, font or width has to reach both of
 * them.
 */
#include "features/invoices/presentation/editor/service_option_delegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

namespace korvik::invoices {

namespace {

constexpr int kPadding = 12;
constexpr int kVerticalPadding = 8;

} // namespace

// maxLines has to be at least 1, as lines() compares the number of finished lines with maxLines -
// 1.
ServiceOptionDelegate::ServiceOptionDelegate(int maxLines, QObject *parent)
    : QStyledItemDelegate(parent), m_maxLines(maxLines)
{
}

// Empty text or a width of 0 or less gives no lines at all; sizeHint() still reserves one.
QStringList ServiceOptionDelegate::lines(const QString &text, const QFont &font, int width) const
{
    QStringList result;
    if (text.isEmpty() || width <= 0)
        return result;
    const QFontMetrics metrics(font);
    QTextLayout layout(text, font);
    QTextOption textOption;
    textOption.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(textOption);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // With a limit of 3 this holds once two lines are stored. The third then starts at its own
        // textStart() and runs to the end of the text; simplified() turns line breaks in it into
        // spaces, and elidedText() leaves it whole if it fits.
        if (result.size() == m_maxLines - 1) {
            // The last allowed line takes the rest, cut with an ellipsis.
            result.append(metrics.elidedText(text.mid(line.textStart()).simplified(), Qt::ElideRight, width));
            break;
        }
        result.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return result;
}

// Prefers the viewport's width, because option.rect need not hold the final row width when
// sizeHint() is asked. A viewport of 300 leaves 300 - 2 * 12 = 276 for text.
int ServiceOptionDelegate::textWidth(const QStyleOptionViewItem &option) const
{
    int width = option.rect.width();
    if (const auto *view = qobject_cast<const QAbstractItemView *>(option.widget))
        width = view->viewport()->width();
    return width - 2 * kPadding;
}

void ServiceOptionDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QString text = item.text;
    // With its text removed, the style paints just the background and selection; the wrapped lines
    // are drawn over that below.
    item.text.clear();
    const QStyle *style = item.widget ? item.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, item.widget);

    const QStringList shown = lines(text, item.font, textWidth(option));
    const QFontMetrics metrics(item.font);
    painter->save();
    painter->setFont(item.font);
    const bool selected = (item.state & QStyle::State_Selected) != 0;
    painter->setPen(item.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    int y = option.rect.top() + kVerticalPadding;
    for (const QString &line : shown) {
        painter->drawText(
            QRect(option.rect.left() + kPadding, y, option.rect.width() - 2 * kPadding, metrics.lineSpacing()),
            Qt::AlignLeft | Qt::AlignVCenter, line);
        y += metrics.lineSpacing();
    }
    painter->restore();
}

QSize ServiceOptionDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    // Three lines at a spacing of 16 give 3 * 16 + 2 * 8 = 64.
    const int count = std::max<qsizetype>(1, lines(item.text, item.font, textWidth(option)).size());
    return {option.rect.width(), int(count) * QFontMetrics(item.font).lineSpacing() + 2 * kVerticalPadding};
}

} // namespace korvik::invoices
