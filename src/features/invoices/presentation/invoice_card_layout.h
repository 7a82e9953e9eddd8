#pragma once

#include <QLayout>
#include <QList>

namespace korvik::invoices {

// The card form of an invoice card: from 760 of the card's own width one row of the
// information (5 shares), 24, the amount (3 shares), 16, the badges in a box 190 wide, 8 and
// the menu button; narrower a column of the information, 12 and a row of the amount (taking
// the free width), 8 and the badges, with the menu beside the column after 8.
class InvoiceCardLayout final : public QLayout
{
public:
    static constexpr int singleRowWidth = 760;
    static constexpr int badgesWidth = 190;
    static constexpr int menuSize = 48;

    InvoiceCardLayout(QWidget *info, QWidget *amount, QWidget *badges, QWidget *menu, QWidget *parent = nullptr);
    ~InvoiceCardLayout() override;

    // Whether the card lays its blocks in one row at the width it was last given.
    bool isSingleRow() const { return m_singleRow; }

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

private:
    int arrange(const QRect &rect, bool apply) const;

    // info, amount, badges, menu
    QList<QLayoutItem *> m_items;
    mutable bool m_singleRow = false;
};

} // namespace korvik::invoices
