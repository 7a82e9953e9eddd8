/*
 * Checks the brand block's two fixed sizes, its name scaling, its click and accessible name, and
 * that the logo leaves pixels. The widgets live on the stack without a parent.
 */
#include "design_test_support.h"
#include "test_main.h"

#include "app/design/design_brand.h"

#include <QAccessible>
#include <QTest>

#include <memory>

using namespace korvik::design;

class DesignBrandTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        testing::applySampleTheme(false);
        // A fixed font keeps the name's measured width, and so its scale, independent of the fonts
        // installed on the machine.
        testing::useBundledFont();
    }

    void sizes_data()
    {
        QTest::addColumn<bool>("compact");
        QTest::addColumn<int>("width");
        QTest::newRow("compact shows only the logo") << true << 64;
        QTest::newRow("full") << false << 216;
    }
    void sizes()
    {
        QFETCH(bool, compact);
        QFETCH(int, width);
        DesignBrand brand({}, compact, Qt::white);
        QCOMPARE(brand.size(), QSize(width, 42));
        QVERIFY(brand.hasLogo());
    }

    // The bounds leave room for small font differences while still catching enlarged or unreadably
    // small text.
    void nameIsScaledDownNeverUp()
    {
        DesignBrand brand({}, false, Qt::white);
        QVERIFY(brand.nameScale() <= 1.0);
        QVERIFY(brand.nameScale() > 0.5);
    }

    void tapAndAccessibleLabel()
    {
        int taps = 0;
        DesignBrand brand([&taps] { ++taps; }, false, Qt::white);
        brand.show();
        QTest::mouseClick(&brand, Qt::LeftButton);
        QCOMPARE(taps, 1);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&brand);
        QCOMPARE(accessible->role(), QAccessible::Button);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Trevalo - Korvik - Početna"));
    }

    void paintsTheLogo()
    {
        DesignBrand brand({}, true, Qt::white);
        const QImage image = brand.grab().toImage();
        bool painted = false;
        // The scanned square is 36 by 36, centred in the 64 by 42 widget: (64 - 36) / 2 = 14 and
        // (42 - 36) / 2 = 3. One pixel that is not fully transparent is enough.
        for (int y = 3; y < 39 && !painted; ++y)
            for (int x = 14; x < 50 && !painted; ++x)
                painted = qAlpha(image.pixel(x, y)) > 0;
        QVERIFY(painted);
    }
};

KORVIK_TEST_MAIN(DesignBrandTest)
#include "design_brand_test.moc"
