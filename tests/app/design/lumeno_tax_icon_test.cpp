/*
 * Checks which icon and circle colour a tax name gets, and then that the widget really paints
 * them. The first part is a table fed to the static styleFor, so it needs no widget. The second
 * renders the widget under the light and the dark sample theme and reads single pixels, since
 * neither colour may follow the theme.
 */
#include "design_test_support.h"
#include "test_main.h"

#include "app/design/lumeno_tax_icon.h"

#include <QImage>

using namespace korvik::design;

class LumenoTaxIconTest : public QObject
{
    Q_OBJECT

private slots:
    void styleByTaxName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<DesignIcon>("icon");
        QTest::addColumn<QRgb>("circle");
        QTest::newRow("income tax, case ignored") << u"Porez"_qs << DesignIcon::Document << QRgb(0xFFFFE7C7);
        QTest::newRow("health") << u"Zdravstveno"_qs << DesignIcon::Heart << QRgb(0xFFD9F2ED);
        QTest::newRow("unemployment") << u"Nezaposlenost"_qs << DesignIcon::Shield << QRgb(0xFFE6E8FB);
        QTest::newRow("pension") << u"PIO"_qs << DesignIcon::Person << QRgb(0xFFDDEEFF);
        // Gets the same style as the pension row, though the two names share no word.
        QTest::newRow("eco tax") << u"Eko taksa"_qs << DesignIcon::Person << QRgb(0xFFDDEEFF);
        // Holds both a health word and a tax word. The tax match has to win, or this row would
        // give Heart.
        QTest::newRow("tax wins over health") << u"Zdravstveni porez"_qs << DesignIcon::Document << QRgb(0xFFFFE7C7);
        QTest::newRow("upper case health") << u"ZDRAVSTVENO OSIGURANJE"_qs << DesignIcon::Heart << QRgb(0xFFD9F2ED);
    }
    void styleByTaxName()
    {
        QFETCH(QString, name);
        QFETCH(DesignIcon, icon);
        QFETCH(QRgb, circle);
        const LumenoTaxIcon::Style style = LumenoTaxIcon::styleFor(name);
        QCOMPARE(style.icon, icon);
        QCOMPARE(style.circle.rgba(), circle);
    }

    void paintsTheCircleAndTheFixedInk()
    {
        for (bool dark : {false, true}) {
            testing::applySampleTheme(dark);
            LumenoTaxIcon icon(QStringLiteral("Porez na prihod"));
            QCOMPARE(icon.size(), QSize(44, 44));
            const QImage image = icon.grab().toImage();
            // Near the rim only the circle shows; the icon is the same dark ink in both themes.
            QCOMPARE(image.pixel(22, 3), QRgb(0xFFFFE7C7));
            // The scan covers the middle 24 by 24 pixels and stops at the first exact match.
            // Blended edge pixels do not count, so the icon needs at least one fully covered pixel
            // there.
            bool inkFound = false;
            for (int y = 10; y < 34 && !inkFound; ++y)
                for (int x = 10; x < 34 && !inkFound; ++x)
                    inkFound = image.pixel(x, y) == LumenoTaxIcon::iconInk;
            QVERIFY(inkFound);
        }
    }
};

KORVIK_TEST_MAIN(LumenoTaxIconTest)
#include "lumeno_tax_icon_test.moc"
