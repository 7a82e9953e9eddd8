#pragma once

#include <QLayout>
#include <QList>

namespace korvik::design {

// Side by side when the width it is given is at least the breakpoint, stacked otherwise.
// The decision is made on the width the parent offers at layout time, so the same
// component switches as its column narrows, whatever the window does.
class ResponsiveRowLayout : public QLayout
{
public:
    struct Options
    {
        int breakpoint = 0;
        int spacing = 16;
        // Every item is followed by the spacing, the last one too.
        bool gapAfterEach = false;
        // Side by side, all items take the height of the tallest; else each keeps its own,
        // aligned at the top.
        bool equalHeights = true;
        // Every item gets exactly this height; negative leaves heights to the items.
        int fixedItemHeight = -1;
    };

    explicit ResponsiveRowLayout(Options options, QWidget *parent = nullptr);
    ~ResponsiveRowLayout() override;

    // Adds `widget` with `share` parts of the row's width when side by side.
    void addWidget(QWidget *widget, int share);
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

    bool isSideBySide(int width) const;
    const Options &options() const { return m_options; }

private:
    struct Entry
    {
        QLayoutItem *item;
        int share;
    };
    int arrange(const QRect &rect, bool apply) const;

    QList<Entry> m_entries;
    Options m_options;
};

} // namespace korvik::design
