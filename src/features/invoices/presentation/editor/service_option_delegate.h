#pragma once

#include <QStyledItemDelegate>

namespace korvik::invoices {

// Draws a suggestion on at most `maxLines` wrapped lines, the last one cut with an ellipsis.
class ServiceOptionDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit ServiceOptionDelegate(int maxLines, QObject *parent = nullptr);

    // The lines of `text` at `width` as drawn.
    QStringList lines(const QString &text, const QFont &font, int width) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    int textWidth(const QStyleOptionViewItem &option) const;

    int m_maxLines;
};

} // namespace korvik::invoices
