/*
 * Checks the bar chart's empty state, slot widths, scrolling, colours, texts and handling of
 * negative amounts. Most cases build a chart, show it in a window of known width so that the
 * layout runs, and then look up its parts by object name, with a bar's name ending in its period
 * label. Colours are read from pixels of a rendered bar, and amounts are given in hundredths of a
 * dinar.
 */
#include "design_test_support.h"
#include "test_main.h"

#include "app/design/design_bars.h"
#include "app/design/design_label.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

#include <memory>

using namespace korvik::design;
using korvik::design::testing::showInWindow;

namespace {

// The labels run "01/2025", "02/2025" and so on, seven characters long up to month 99. Amounts
// grow by base, so twelve months end at 1200000 and the last bar is the highest.
DesignBars::Values months(int count, qint64 base = 100000)
{
    DesignBars::Values values;
    for (int i = 0; i < count; ++i)
        values.append({QStringLiteral("%1/2025").arg(i + 1, 2, 10, QLatin1Char('0')), base * (i + 1)});
    return values;
}

// The colour in the middle of a bar, just above its label.
QColor barColor(QWidget *bar)
{
    QImage image(bar->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // Leaving out DrawWindowBackground keeps unpainted pixels transparent, so the alpha read below
    // belongs to the bar itself.
    bar->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image.pixelColor(bar->width() / 2, bar->height() - 30);
}

} // namespace

class DesignBarsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { testing::applySampleTheme(false); }

    // A list of zero amounts must look the same as no list: the text takes the chart's full height
    // of 224 and no canvas is created.
    void noTurnoverShowsOnlyTheText_data()
    {
        QTest::addColumn<DesignBars::Values>("values");
        QTest::newRow("no amounts") << DesignBars::Values{};
        QTest::newRow("all zero") << DesignBars::Values{{u"01/2025"_qs, 0}, {u"02/2025"_qs, 0}};
    }
    void noTurnoverShowsOnlyTheText()
    {
        QFETCH(DesignBars::Values, values);
        auto *bars = new DesignBars(values);
        std::unique_ptr<QWidget> window(showInWindow(bars, 600));
        QVERIFY(bars->isEmptyChart());
        auto *text = bars->findChild<QLabel *>(QStringLiteral("design-bars-empty"));
        QVERIFY(text);
        QCOMPARE(text->text(), QStringLiteral("Nema prometa u ovom periodu."));
        QCOMPARE(bars->height(), 224);
        QVERIFY(!bars->canvas());
    }

    void slotWidth_data()
    {
        QTest::addColumn<DesignBars::Values>("values");
        QTest::addColumn<int>("slot");
        // The 59 pixels per slot reappear below as the canvas width: 12 * 59 = 708.
        QTest::newRow("seven characters") << months(12) << 59;
        QTest::newRow("short labels keep 36") << DesignBars::Values{{u"I"_qs, 5}, {u"II"_qs, 7}} << 36;
    }
    void slotWidth()
    {
        QFETCH(DesignBars::Values, values);
        QFETCH(int, slot);
        QCOMPARE(DesignBars::slotWidth(values), slot);
    }

    // The canvas takes the larger of its slots and the window. At 500 the twelve slots need 708,
    // so it scrolls; at 1200 it fills the width and a slot grows to 1200 / 12 = 100.
    void scrollsWhenNarrowAndWidensWhenWide()
    {
        auto *narrow = new DesignBars(months(12));
        std::unique_ptr<QWidget> window(showInWindow(narrow, 500));
        QCOMPARE(narrow->canvas()->width(), 708);
        QCOMPARE(narrow->canvas()->height(), 224);
        QVERIFY(narrow->scrollArea()->horizontalScrollBar()->maximum() > 0);

        auto *wide = new DesignBars(months(12));
        std::unique_ptr<QWidget> other(showInWindow(wide, 1200));
        QCOMPARE(wide->canvas()->width(), 1200);
        QCOMPARE(wide->scrollArea()->horizontalScrollBar()->maximum(), 0);
        QCOMPARE(wide->canvas()->findChild<QWidget *>(QStringLiteral("design-bar-01/2025"))->width(), 100);
    }

    // February and March tie for the maximum and must both be opaque. January's expected alpha is
    // 255 * 0.35 = 89.25, rounded to 89.
    void maximumIsOpaqueOthersTranslucent()
    {
        auto *bars = new DesignBars({{u"01/2025"_qs, 500000}, {u"02/2025"_qs, 1000000}, {u"03/2025"_qs, 1000000}});
        std::unique_ptr<QWidget> window(showInWindow(bars, 600));
        const QColor primary = testing::samplePrimary(false);
        QWidget *canvas = bars->canvas();
        QCOMPARE(barColor(canvas->findChild<QWidget *>(QStringLiteral("design-bar-02/2025"))).rgb(), primary.rgb());
        QCOMPARE(barColor(canvas->findChild<QWidget *>(QStringLiteral("design-bar-03/2025"))).rgb(), primary.rgb());
        QCOMPARE(barColor(canvas->findChild<QWidget *>(QStringLiteral("design-bar-01/2025"))).alpha(),
                 qRound(255 * 0.35));
        QCOMPARE(canvas->findChild<DesignLabel *>(QStringLiteral("design-bars-scale"))->text(),
                 u"10.000,00\u00A0RSD"_qs);
    }

    void tooltipsAndAccessibleLabels()
    {
        auto *bars = new DesignBars({{u"01/2025"_qs, 123456}});
        std::unique_ptr<QWidget> window(showInWindow(bars, 600));
        QWidget *bar = bars->canvas()->findChild<QWidget *>(QStringLiteral("design-bar-01/2025"));
        QCOMPARE(bar->toolTip(), u"01/2025: 1.234,56\u00A0RSD"_qs);
        QCOMPARE(bar->accessibleName(), bar->toolTip());
    }

    // With no positive amount the scale maximum is 1 rather than 0 or a negative number, hence the
    // scale text 0,01. Such a chart is not the empty one: the canvas and its labels exist, but the
    // bar's pixel stays transparent.
    void negativeAmountsDrawNoBar()
    {
        const DesignBars::Values values{{u"01/2025"_qs, -500}, {u"02/2025"_qs, -20}};
        QCOMPARE(DesignBars::scaleMaximum(values), 1);
        auto *bars = new DesignBars(values);
        std::unique_ptr<QWidget> window(showInWindow(bars, 600));
        QVERIFY(!bars->isEmptyChart());
        QCOMPARE(bars->canvas()->findChild<DesignLabel *>(QStringLiteral("design-bars-scale"))->text(),
                 u"0,01\u00A0RSD"_qs);
        QCOMPARE(barColor(bars->canvas()->findChild<QWidget *>(QStringLiteral("design-bar-01/2025"))).alpha(), 0);
    }
};

// The moc include below is needed because the Q_OBJECT class is defined in a .cpp file.
KORVIK_TEST_MAIN(DesignBarsTest)
#include "design_bars_test.moc"
