/*
 * Checks four building blocks of summary pages: a padded surface, a grid, a row of action buttons
 * and a tappable summary. The grid and the action row each change from side by side to stacked at
 * their own width limit, and both are tested on either side of it. They differ in spacing: the
 * grid puts gaps only between cells, while the action row adds one after every action. The last
 * test measures the line limit on a bare label.
 */
#include "design_test_support.h"
#include "test_main.h"

#include "app/design/design_icons.h"
#include "app/design/design_label.h"
#include "app/design/lumeno_action_row.h"
#include "app/design/lumeno_summary_action.h"
#include "app/design/lumeno_summary_grid.h"
#include "app/design/lumeno_surface.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace korvik::design;
using korvik::design::testing::showInWindow;

namespace {
// Sets only a minimum height, so a layout may stretch the box. The summary grid test depends on
// that to see cells of 40 and 60 grow to 90.
QWidget *tallBox(int height)
{
    auto *box = new QWidget;
    box->setMinimumHeight(height);
    return box;
}
} // namespace

// LumenoSurface, LumenoSummaryGrid, LumenoSummaryAction and LumenoActionRow.
class LumenoSummaryLayoutsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { testing::applySampleTheme(false); }

    void surfaceStacksChildrenAtFullInnerWidth()
    {
        auto *first = new QLabel(QStringLiteral("Prvi"));
        auto *second = new QLabel(QStringLiteral("Drugi"));
        auto *surface = new LumenoSurface({first, second});
        std::unique_ptr<QWidget> window(showInWindow(surface, 500));
        QCOMPARE(first->geometry().x(), 16);
        QCOMPARE(first->width(), 500 - 32);
        QCOMPARE(first->y(), 16);
        // The surface adds 16 of padding around its children but no spacing between them: the
        // second starts on the first pixel row below the first.
        QCOMPARE(second->y(), first->geometry().bottom() + 1);
    }

    void summaryGrid_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("sideBySide");
        QTest::newRow("exactly 840") << 840 << true;
        QTest::newRow("839") << 839 << false;
    }
    void summaryGrid()
    {
        QFETCH(int, width);
        QFETCH(bool, sideBySide);
        QWidget *a = tallBox(40);
        QWidget *b = tallBox(90);
        QWidget *c = tallBox(60);
        auto *grid = new LumenoSummaryGrid({a, b, c});
        std::unique_ptr<QWidget> window(showInWindow(grid, width));
        QCOMPARE(grid->isSideBySide(), sideBySide);
        if (sideBySide) {
            // Two gaps of 16 come off before the split: (840 - 32) / 3 is 269 with one pixel left
            // over. That remainder has to go to some cell, hence the tolerance of 1.
            const int share = (width - 32) / 3;
            for (QWidget *cell : {a, b, c}) {
                QVERIFY(qAbs(cell->width() - share) <= 1);
                // The tallest cell sets the height of the row, and the other two are stretched to
                // it.
                QCOMPARE(cell->height(), 90);
                QCOMPARE(cell->y(), 0);
            }
            QCOMPARE(b->x(), a->geometry().right() + 1 + 16);
            QCOMPARE(c->geometry().right(), width - 1);
            QCOMPARE(grid->height(), 90);
        } else {
            for (QWidget *cell : {a, b, c})
                QCOMPARE(cell->width(), width);
            QCOMPARE(b->y(), a->geometry().bottom() + 1 + 16);
            QCOMPARE(c->y(), b->geometry().bottom() + 1 + 16);
            // No gap after the last one.
            QCOMPARE(grid->height(), 40 + 90 + 60 + 32);
        }
    }

    // The limit is 520, whatever the number of actions: one action at 520 is already side by side,
    // and three at 519 are stacked.
    void actionRow_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("actions");
        QTest::addColumn<bool>("sideBySide");
        QTest::newRow("one action at 520") << 520 << 1 << true;
        QTest::newRow("three actions wide") << 900 << 3 << true;
        QTest::newRow("three actions at 519") << 519 << 3 << false;
    }
    void actionRow()
    {
        QFETCH(int, width);
        QFETCH(int, actions);
        QFETCH(bool, sideBySide);
        QList<QWidget *> buttons;
        for (int i = 0; i < actions; ++i)
            buttons.append(new QPushButton(QStringLiteral("Akcija %1").arg(i)));
        auto *row = new LumenoActionRow(buttons);
        std::unique_ptr<QWidget> window(showInWindow(row, width));
        QCOMPARE(row->isSideBySide(), sideBySide);
        for (QWidget *button : buttons)
            QCOMPARE(button->height(), 42);
        if (sideBySide) {
            // Every action is followed by 8, the last one too.
            const int share = (width - 8 * actions) / actions;
            for (QWidget *button : buttons)
                QVERIFY(qAbs(button->width() - share) <= 1);
            QCOMPARE(buttons.last()->geometry().right(), width - 1 - 8);
            QCOMPARE(row->height(), 42);
        } else {
            for (int i = 0; i < actions; ++i) {
                QCOMPARE(buttons[i]->width(), width);
                // Each step is a button of 42 plus its gap of 8, so three buttons sit at 0, 50 and
                // 100. The row is 150 high, including the gap after the last button.
                QCOMPARE(buttons[i]->y(), i * 50);
            }
            QCOMPARE(row->height(), actions * 50);
        }
    }

    // With no actions there is no trailing gap either, so an empty row can stay in a page without
    // leaving a space.
    void emptyActionRowTakesNoHeight()
    {
        auto *row = new LumenoActionRow({});
        std::unique_ptr<QWidget> window(showInWindow(row, 700));
        QCOMPARE(row->height(), 0);
    }

    void summaryActionTapAndChevron()
    {
        int taps = 0;
        auto *tappable = new LumenoSummaryAction(QStringLiteral("Neplaćene fakture"), designIcon(DesignIcon::Document),
                                                 {QStringLiteral("3 fakture"), QStringLiteral("Ukupno 120.000,00 RSD")},
                                                 [&taps] { ++taps; });
        std::unique_ptr<QWidget> window(showInWindow(tappable, 400));
        QVERIFY(tappable->findChild<QWidget *>(QStringLiteral("summary-action-chevron")));
        QCOMPARE(tappable->findChildren<DesignLabel *>(QStringLiteral("summary-action-line")).size(), 2);
        // The click goes to the action itself and not to its chevron, so the whole area must
        // react.
        QTest::mouseClick(tappable, Qt::LeftButton, {}, QPoint(200, 20));
        QCOMPARE(taps, 1);

        // Leaving out the callback makes the action inert: no chevron, not tappable, and skipped
        // by keyboard focus. An empty list of lines is accepted too.
        auto *inert = new LumenoSummaryAction(QStringLiteral("Porezi"), designIcon(DesignIcon::BankBuilding), {});
        std::unique_ptr<QWidget> other(showInWindow(inert, 400));
        QVERIFY(!inert->findChild<QWidget *>(QStringLiteral("summary-action-chevron")));
        QVERIFY(!inert->isTappable());
        QCOMPARE(inert->focusPolicy(), Qt::NoFocus);
    }

    void summaryLinesStopAtThreeLines()
    {
        const QString longText = QStringLiteral("reč ").repeated(80);
        DesignLabel label(longText, 3);
        const QStringList lines = label.visibleLines(120);
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines.last().endsWith(QChar(0x2026)));
        // The height reported to layouts counts the three lines shown, not the many that eighty
        // words would fill at a width of 120. Otherwise blank space would follow the ellipsis.
        QCOMPARE(label.heightForWidth(120), 3 * QFontMetrics(label.font()).lineSpacing());
    }
};

KORVIK_TEST_MAIN(LumenoSummaryLayoutsTest)
#include "lumeno_summary_layouts_test.moc"
