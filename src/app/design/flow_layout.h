#pragma once

#include <QLayout>
#include <QList>

namespace korvik::design {

// A wrapping run: items in a row until the width runs out, then a new run below. Each
// run is aligned left or right.
class FlowLayout : public QLayout
{
public:
    explicit FlowLayout(int spacing, int runSpacing, QWidget *parent = nullptr);
    ~FlowLayout() override;

    void setRunAlignment(Qt::Alignment alignment);
    Qt::Alignment runAlignment() const { return m_runAlignment; }

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    void setGeometry(const QRect &rect) override;
    void invalidate() override;

    // The width of the widest run when laid out in `width`: how much of it the items use.
    int usedWidth(int width) const;
    bool hasVisibleItems() const;

private:
    // What an arrangement reads of its items.
    struct ItemAnswers
    {
        const QLayoutItem *item = nullptr;
        bool empty = false;
        QSize hint;
        QSize minimum;
        bool operator==(const ItemAnswers &) const = default;
    };
    QList<ItemAnswers> itemAnswers() const;
    int arrange(const QRect &rect, bool apply, int *usedWidth = nullptr) const;

    // The items' answers and margins the current arrangement was made from.
    QList<ItemAnswers> m_arranged;
    QMargins m_arrangedMargins;
    bool m_hasArranged = false;
    // Measuring the items can polish them, which can invalidate this layout again.
    bool m_comparing = false;

    QList<QLayoutItem *> m_items;
    int m_spacing;
    int m_runSpacing;
    Qt::Alignment m_runAlignment = Qt::AlignLeft;
};

} // namespace korvik::design
