/*
 * Checks how the tile grid picks its column count and places its rows, and how the split switches
 * between side by side and stacked. Widgets get known minimum heights and are shown in a window of
 * a set width, after which their geometry is compared with sums that include the 16 pixel gap.
 * Some widths allow one pixel of rounding.
 */
#include "design_test_support.h"
#include "test_main.h"

#include "app/design/design_grid.h"
#include "app/design/design_split.h"

#include <memory>

using namespace korvik::design;
using korvik::design::testing::showInWindow;

namespace {
// Heights repeat in threes, so with the default of 50 five tiles are 50, 60, 70, 50 and 60 high,
// which gives rows of different height.
QList<QWidget *> tiles(int count, int height = 50)
{
    QList<QWidget *> result;
    for (int i = 0; i < count; ++i) {
        auto *tile = new QWidget;
        tile->setMinimumHeight(height + 10 * (i % 3));
        result.append(tile);
    }
    return result;
}
} // namespace

// DesignGrid and DesignSplit.
class DesignGridTest : public QObject
{
    Q_OBJECT

private slots:
    // The count is (width + gap) / (minTileWidth + gap), rounded down and kept between 1 and the
    // maximum. Width 416 gives 432 / 216 = 2, and 415 gives 431 / 216 = 1; 200 gives 216 / 261 =
    // 0, raised to 1.
    void columns_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("minTileWidth");
        QTest::addColumn<int>("maxColumns");
        QTest::addColumn<int>("columns");
        QTest::newRow("dashboard figures at 1000: 1016 / 261") << 1000 << 245 << 4 << 3;
        QTest::newRow("dashboard figures at 200") << 200 << 245 << 4 << 1;
        QTest::newRow("capped by the maximum") << 2000 << 245 << 4 << 4;
        QTest::newRow("exactly two tiles") << 416 << 200 << 3 << 2;
        QTest::newRow("one short of two tiles") << 415 << 200 << 3 << 1;
        QTest::newRow("report summary") << 1400 << 230 << 5 << 5;
    }
    void columns()
    {
        QFETCH(int, width);
        QFETCH(int, minTileWidth);
        QFETCH(int, maxColumns);
        QFETCH(int, columns);
        QCOMPARE(DesignGrid::columnsFor(width, minTileWidth, 16, maxColumns), columns);
        // Six tiles are more than the largest expected count, 5, so a lack of tiles cannot explain
        // a lower result.
        auto *grid = new DesignGrid(tiles(6), minTileWidth, maxColumns);
        std::unique_ptr<QWidget> window(showInWindow(grid, width));
        QCOMPARE(grid->columnCount(), columns);
    }

    void shortLastRowKeepsTheTileWidth()
    {
        const QList<QWidget *> children = tiles(5);
        auto *grid = new DesignGrid(children, 245, 4);
        std::unique_ptr<QWidget> window(showInWindow(grid, 1000));
        // Two gaps leave 968 pixels for three columns, 322 each with 2 left over, hence the one
        // pixel tolerance.
        const int tileWidth = (1000 - 32) / 3;
        for (QWidget *tile : children)
            QVERIFY(qAbs(tile->width() - tileWidth) <= 1);
        // First row: 50, 60, 70 high tiles all as tall as the tallest.
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(children[i]->y(), 0);
            QCOMPARE(children[i]->height(), 70);
        }
        // QRect::right() is x + width - 1, so the 1 is added back before the gap.
        QCOMPARE(children[1]->x(), children[0]->geometry().right() + 1 + 16);
        // Second row: two tiles 16 lower, the third cell left empty.
        QCOMPARE(children[3]->y(), 70 + 16);
        QCOMPARE(children[3]->x(), 0);
        QCOMPARE(children[4]->x(), children[1]->x());
        QCOMPARE(children[3]->height(), 60);
        QCOMPARE(grid->height(), 70 + 16 + 60);
    }

    // The breakpoint itself already counts as wide: 1100 is side by side and 1099 is stacked.
    void split_data()
    {
        QTest::addColumn<int>("breakpoint");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("sideBySide");
        QTest::newRow("clients at exactly 1100") << 1100 << 1100 << true;
        QTest::newRow("clients at 1099") << 1100 << 1099 << false;
        QTest::newRow("sef at 1400") << 1400 << 1400 << true;
        QTest::newRow("dashboard at 1079") << 1080 << 1079 << false;
    }
    void split()
    {
        QFETCH(int, breakpoint);
        QFETCH(int, width);
        QFETCH(bool, sideBySide);
        auto *main = new QWidget;
        main->setMinimumHeight(300);
        auto *side = new QWidget;
        side->setMinimumHeight(120);
        auto *split = new DesignSplit(main, side, breakpoint);
        std::unique_ptr<QWidget> window(showInWindow(split, width));
        QCOMPARE(split->isSideBySide(), sideBySide);
        if (sideBySide) {
            // The main part takes seven tenths of what the gap leaves: at 1100 that is 1084 * 7 /
            // 10 = 758.
            const int available = width - 16;
            QVERIFY(qAbs(main->width() - available * 7 / 10) <= 1);
            QCOMPARE(side->x(), main->geometry().right() + 1 + 16);
            QCOMPARE(side->geometry().right(), width - 1);
            // Aligned at the top, each at its own height.
            QCOMPARE(side->y(), 0);
            QCOMPARE(side->height(), 120);
            QCOMPARE(split->height(), 300);
        } else {
            QCOMPARE(main->width(), width);
            QCOMPARE(side->width(), width);
            // Stacked, the heights add up to 300 + 16 + 120 = 436.
            QCOMPARE(side->y(), 300 + 16);
            QCOMPARE(split->height(), 300 + 16 + 120);
        }
    }
};

KORVIK_TEST_MAIN(DesignGridTest)
#include "design_grid_test.moc"
