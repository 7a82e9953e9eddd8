/*
 * Holds a single child at a capped width and hands it the full height offered. The widget itself
 * just installs a private layout, and that layout does the work. Its size queries pass on the
 * child's hints with the width cut to the cap, and placing the child applies the same cut before
 * the alignment decides the horizontal position. Since the height query also measures at the
 * capped width, the height a parent reserves fits the width the child really gets.
 */
#include "app/design/lumeno_content.h"

#include "app/design/layout_support.h"

#include <QLayout>

#include <algorithm>

namespace korvik::design {

namespace {

// One child, capped in width and given the full height of the frame.
class CappedLayout final : public QLayout
{
public:
    CappedLayout(QWidget *parent, int maxWidth, Qt::Alignment alignment)
        : QLayout(parent), m_maxWidth(maxWidth), m_alignment(alignment)
    {
        setContentsMargins(0, 0, 0, 0);
    }
    ~CappedLayout() override { delete m_item; }

    void addItem(QLayoutItem *item) override
    {
        // A second item replaces the first. Deleting an item frees the layout's wrapper, not the
        // widget it stands for.
        delete m_item;
        m_item = item;
    }
    int count() const override { return m_item ? 1 : 0; }
    QLayoutItem *itemAt(int index) const override { return index == 0 ? m_item : nullptr; }
    QLayoutItem *takeAt(int index) override
    {
        if (index != 0)
            return nullptr;
        // Clearing the member hands ownership to the caller; otherwise the destructor would delete
        // the item a second time.
        QLayoutItem *item = m_item;
        m_item = nullptr;
        return item;
    }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal | Qt::Vertical; }
    QSize sizeHint() const override
    {
        if (!m_item)
            return {};
        const QSize hint = m_item->sizeHint();
        return QSize(std::min(hint.width(), m_maxWidth), hint.height());
    }
    QSize minimumSize() const override
    {
        if (!m_item)
            return {};
        const QSize minimum = m_item->minimumSize();
        return QSize(std::min(minimum.width(), m_maxWidth), minimum.height());
    }
    bool hasHeightForWidth() const override { return m_item && m_item->hasHeightForWidth(); }
    int heightForWidth(int width) const override
    {
        return m_item ? itemHeightFor(m_item, std::min(width, m_maxWidth)) : 0;
    }
    void setGeometry(const QRect &rect) override
    {
        QLayout::setGeometry(rect);
        if (!m_item)
            return;
        const int width = std::min(rect.width(), m_maxWidth);
        // With 2000 offered and a cap of 1800, a centred child starts 100 in and a right-aligned
        // one 200 in; without either flag it stays at the left edge.
        int x = rect.x();
        if (m_alignment & Qt::AlignHCenter)
            x += (rect.width() - width) / 2;
        else if (m_alignment & Qt::AlignRight)
            x += rect.width() - width;
        m_item->setGeometry(QRect(x, rect.y(), width, rect.height()));
    }

private:
    QLayoutItem *m_item = nullptr;
    int m_maxWidth;
    Qt::Alignment m_alignment;
};

} // namespace

LumenoContent::LumenoContent(QWidget *child, int maxWidth, Qt::Alignment alignment, QWidget *parent)
    : QWidget(parent), m_child(child), m_maxWidth(maxWidth)
{
    setObjectName(QStringLiteral("lumeno-content"));
    auto *layout = new CappedLayout(this, maxWidth, alignment);
    layout->addWidget(child);
}

} // namespace korvik::design
