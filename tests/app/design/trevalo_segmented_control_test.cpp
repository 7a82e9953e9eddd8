/*
 * Checks the segmented control alone and then inside the tab selector. A click on a segment only
 * reports the wanted value; what is shown changes when the owner calls setSelected. In the
 * selector the tab controller holds the index, so a click travels from the button to the
 * controller, and from there to the bound stack and back to the checked segment. Each test shows
 * its widget in a window of a given width before reading state, geometry or pixels from it.
 */
#include "design_test_support.h"
#include "test_main.h"

#include "app/design/design_colors.h"
#include "app/design/design_tab_controller.h"
#include "app/design/trevalo_segmented_control.h"
#include "app/design/trevalo_tab_selector.h"

#include <QAbstractButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace korvik::design;
using korvik::design::testing::showInWindow;

namespace {
enum class Discount { Percent, Fixed };
}
// Lets a Discount travel in a QVariant, the form in which setSelected takes its value.
Q_DECLARE_METATYPE(Discount)

// TrevaloSegmentedControl and TrevaloTabSelector.
class TrevaloSegmentedControlTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { testing::applySampleTheme(false); }

    void picksOtherSegmentsOnly()
    {
        // Declared before the window so that it outlives it: the callback holds a reference to
        // this list, and locals are destroyed in reverse order.
        QList<Discount> changes;
        TrevaloSegmentedControl *control = makeTrevaloSegmentedControl<Discount>(
            {{Discount::Percent, QStringLiteral("Rabat %")}, {Discount::Fixed, QStringLiteral("Fiksni rabat RSD")}},
            Discount::Percent, [&changes](const Discount &value) { changes.append(value); });
        std::unique_ptr<QWidget> window(showInWindow(control, 600));
        QVERIFY(control->isEnabled());
        QAbstractButton *percent = control->segmentButton(QStringLiteral("Rabat %"));
        QAbstractButton *fixed = control->segmentButton(QStringLiteral("Fiksni rabat RSD"));
        QVERIFY(percent->isChecked());
        QVERIFY(!fixed->isChecked());
        QCOMPARE(percent->height(), 44);

        // Clicking the segment that is already selected reports nothing, so the owner is not told
        // of a change to the value it has.
        percent->click();
        QVERIFY(changes.isEmpty());
        fixed->click();
        QCOMPARE(changes, QList<Discount>{Discount::Fixed});
        // The control shows what its owner says, not the click.
        QVERIFY(percent->isChecked());
        // The owner answers the report by setting the value, and only then does the check move
        // from one button to the other.
        control->setSelected(QVariant::fromValue(Discount::Fixed));
        QVERIFY(fixed->isChecked());
        QVERIFY(!percent->isChecked());
    }

    void coloursOfSelectedAndOtherSegments()
    {
        TrevaloSegmentedControl *control = makeTrevaloSegmentedControl<int>(
            {{0, QStringLiteral("Faktura")}, {1, QStringLiteral("Predračun")}}, 0, [](const int &) {});
        std::unique_ptr<QWidget> window(showInWindow(control, 600));
        const DesignColors colors = DesignColors::of(control);
        const QImage selected = control->segmentButton(QStringLiteral("Faktura"))->grab().toImage();
        const QImage other = control->segmentButton(QStringLiteral("Predračun"))->grab().toImage();
        // Both samples come from the same spot, halfway down a 44 pixel button and 10 pixels in,
        // where the fill shows and not the label.
        QCOMPARE(selected.pixelColor(10, 22).rgb(), colors.primary.rgb());
        QCOMPARE(other.pixelColor(10, 22).rgb(), colors.surface.rgb());
        // Aligned to the left of the space it has.
        QCOMPARE(control->segmentButton(QStringLiteral("Faktura"))->x(), 0);
    }

    void withoutOnChangedItIsDisabled()
    {
        // Without a callback a click would have nowhere to go, so the control and its segments are
        // disabled.
        auto *control = new TrevaloSegmentedControl({{0, QStringLiteral("A")}, {1, QStringLiteral("B")}}, 0);
        std::unique_ptr<QWidget> window(showInWindow(control, 400));
        QVERIFY(!control->isEnabled());
        QVERIFY(!control->segmentButton(QStringLiteral("B"))->isEnabled());
    }

    void scrollsSidewaysWhenItDoesNotFit()
    {
        QList<TrevaloSegmentedControl::Segment> segments;
        // Eight long names need more than the 300 pixels of the window, which is what gives the
        // scroll bar a range above zero.
        for (int i = 0; i < 8; ++i)
            segments.append({i, QStringLiteral("Dugačak naziv %1").arg(i)});
        auto *control = new TrevaloSegmentedControl(segments, 0, [](const QVariant &) {});
        std::unique_ptr<QWidget> window(showInWindow(control, 300));
        QVERIFY(control->scrollArea()->horizontalScrollBar()->maximum() > 0);
        QVERIFY(control->height() >= 44);
    }

    void tabSelectorFollowsAndDrivesTheController()
    {
        auto *page = new QWidget;
        // The controller is a child of the page, while the selector is given only its labels and
        // has to find the controller from its place in that page. The tab count, the stacked pages
        // and the labels are all three, so each index is valid everywhere.
        auto *controller = new DesignTabController(3, page);
        auto *stack = new QStackedWidget;
        for (int i = 0; i < 3; ++i)
            stack->addWidget(new QWidget);
        controller->bindStack(stack);
        auto *layout = new QVBoxLayout(page);
        auto *selector =
            new TrevaloTabSelector({QStringLiteral("KPO"), QStringLiteral("Fakture"), QStringLiteral("Porezi")});
        layout->addWidget(selector);
        layout->addWidget(stack);
        std::unique_ptr<QWidget> window(showInWindow(page, 800));
        QCOMPARE(selector->controller(), controller);
        QVERIFY(selector->control()->segmentButton(QStringLiteral("KPO"))->isChecked());

        // The third label stands for index 2, which must reach both the controller and the stack.
        selector->control()->segmentButton(QStringLiteral("Porezi"))->click();
        QCOMPARE(controller->index(), 2);
        QCOMPARE(stack->currentIndex(), 2);
        QVERIFY(selector->control()->segmentButton(QStringLiteral("Porezi"))->isChecked());

        // A change made elsewhere shows in the selector too.
        controller->setIndex(1);
        QVERIFY(selector->control()->segmentButton(QStringLiteral("Fakture"))->isChecked());
        QVERIFY(!selector->control()->segmentButton(QStringLiteral("Porezi"))->isChecked());
    }
};

KORVIK_TEST_MAIN(TrevaloSegmentedControlTest)
#include "trevalo_segmented_control_test.moc"
