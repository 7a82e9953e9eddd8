/*
 * Checks the design widgets by building them with fixed texts and comparing their reported
 * colours, geometry and rendered pixels with values worked out from the sample theme. The light
 * theme is applied once before the tests run, and the expected colours are read from that same
 * theme, so both sides must use the same brightness. Cases that need layout or clicks pass the
 * widget to showInWindow and hold the returned window in a unique_ptr, which then owns the widget
 * through Qt's parent chain.
 */
#include "design_test_support.h"
#include "test_main.h"

#include "app/design/design_colors.h"
#include "app/design/design_icons.h"
#include "app/design/design_label.h"
#include "app/design/design_metric.h"
#include "app/design/design_section.h"
#include "app/design/design_table_heading.h"
#include "app/design/design_table_row.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVariantAnimation>

#include <memory>

using namespace korvik::design;
using korvik::design::testing::showInWindow;

// DesignMetric, DesignSection, DesignTableHeading and DesignTableRow.
class DesignMetricTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { testing::applySampleTheme(false); }

    void accentDefaultsToPrimary()
    {
        DesignMetric metric(QStringLiteral("Promet"), QStringLiteral("1.234,56 RSD"), std::nullopt,
                            designIcon(DesignIcon::BarChart));
        QCOMPARE(metric.accent(), testing::samplePrimary(false));
        QCOMPARE(metric.textColor(), DesignColors::of(&metric).onSurface);
        // No caption, so no caption line and no gap for it.
        QVERIFY(!metric.findChild<DesignLabel *>(QStringLiteral("metric-caption")));
        // grab() renders a widget that was never shown, so no window is needed here. The sampled
        // pixel lies near the right edge at mid height, to hit the fill rather than the text.
        const QImage image = metric.grab().toImage();
        // The fill is translucent, so the expected value is the 6% tint already blended with
        // white.
        const QColor expectedFill = compositeOver(withOpacity(testing::samplePrimary(false), 0.06), Qt::white);
        QCOMPARE(image.pixelColor(metric.width() - 6, metric.height() / 2).rgb(), expectedFill.rgb());
    }

    void highlightedIsFilledWithTheAccent()
    {
        const QColor accent(0xFF207C43);
        DesignMetric metric(QStringLiteral("Limit"), QStringLiteral("80%"), QStringLiteral("od 6.000.000,00 RSD"),
                            designIcon(DesignIcon::Shield), accent, true);
        QCOMPARE(metric.textColor(), QColor(Qt::white));
        QVERIFY(metric.findChild<DesignLabel *>(QStringLiteral("metric-caption")));
        const QImage image = metric.grab().toImage();
        QCOMPARE(image.pixelColor(metric.width() - 6, metric.height() / 2).rgb(), accent.rgb());
    }

    void tapOnlyWithAnAction()
    {
        int taps = 0;
        // Left to the window's layout to own. The action holds a reference to taps, which is
        // declared before the window and so outlives it.
        auto *metric = new DesignMetric(QStringLiteral("Fakture"), QStringLiteral("12"), std::nullopt,
                                        designIcon(DesignIcon::Document), std::nullopt, false, [&taps] { ++taps; });
        std::unique_ptr<QWidget> window(showInWindow(metric, 300));
        QTest::mouseClick(metric, Qt::LeftButton, {}, QPoint(100, 30));
        QCOMPARE(taps, 1);
        QCOMPARE(metric->findChild<QWidget *>(QStringLiteral("metric-icon-tile"))->size(), QSize(48, 56));
    }

    void sectionPutsTheChildUnderTheTitle()
    {
        auto *child = new QLabel(QStringLiteral("sadržaj"));
        auto *action = new QPushButton(QStringLiteral("Sve"));
        auto *section = new DesignSection(QStringLiteral("Poslednje fakture"), child, action);
        std::unique_ptr<QWidget> window(showInWindow(section, 600));
        auto *title = section->findChild<DesignLabel *>(QStringLiteral("section-title"));
        // QRect::right() is x + width - 1, so 599 means flush with the edge of a 600 wide section.
        QCOMPARE(action->geometry().right(), 599);
        const int rowBottom = std::max(title->geometry().bottom(), action->geometry().bottom());
        // bottom() is the last row inside a rectangle; adding 1 gives the first row below it, and
        // 12 is the gap. A title row ending at 31 puts the child at 44.
        QCOMPARE(child->y(), rowBottom + 1 + 12);
        QCOMPARE(child->width(), 600);
    }

    void headingCellsTakeTheirShares()
    {
        auto *heading = DesignTableHeading::fromTitles({QStringLiteral("Broj"), QStringLiteral("Klijent")}, {1, 3});
        std::unique_ptr<QWidget> window(showInWindow(heading, 600));
        auto *number = heading->findChild<QWidget *>(QStringLiteral("table-heading-Broj"));
        auto *client = heading->findChild<QWidget *>(QStringLiteral("table-heading-Klijent"));
        QCOMPARE(number->x(), 16);
        QCOMPARE(number->y(), 12);
        // Shares of 1 and 3 seldom divide the width evenly. An error of one pixel in the first
        // cell counts three times here, hence the tolerance of 3.
        QVERIFY(qAbs(client->width() - 3 * number->width()) <= 3);
        QCOMPARE(number->font().pixelSize(), 12);
    }

    void rowFillAndTap()
    {
        int taps = 0;
        auto *row = new DesignTableRow(new QLabel(QStringLiteral("Faktura 1/2025")), [&taps] { ++taps; });
        std::unique_ptr<QWidget> window(showInWindow(row, 600));
        QCOMPARE(row->targetFill(), QColor(Qt::white));
        row->setSelected(true);
        QCOMPARE(row->fillAnimation()->duration(), 200);
        // The target colour is where the 200 ms animation ends, so the test need not wait for it.
        // Comparing rgba() works on 8 bits per channel and ignores finer rounding differences in
        // QColor.
        QCOMPARE(row->targetFill().rgba(), withOpacity(testing::samplePrimary(false), 0.07).rgba());
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(50, 10));
        QCOMPARE(taps, 1);
        // The bottom border in the outline variant.
        const QImage image = row->grab().toImage();
        QCOMPARE(image.pixelColor(10, row->height() - 1), DesignColors::of(row).outlineVariant);

        auto *inert = new DesignTableRow(new QLabel(QStringLiteral("red")));
        std::unique_ptr<QWidget> other(showInWindow(inert, 600));
        QVERIFY(!inert->isTappable());
    }
};

// The test class is declared in a .cpp file, so moc's output has to be included after it for
// Q_OBJECT to link.
KORVIK_TEST_MAIN(DesignMetricTest)
#include "design_metric_test.moc"
