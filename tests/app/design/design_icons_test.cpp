#include "design_test_support.h"
#include "test_main.h"

#include "app/design/design_icons.h"

#include <QImage>
#include <QPainter>

#include <memory>

using namespace korvik::design;

namespace {

// The icon drawn black on transparent, large enough that a missing stroke shows.
QImage rendered(DesignIcon kind)
{
    QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    designIcon(kind).paint(&painter, image.rect());
    painter.end();
    return image;
}

int inkedPixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 64 ? 1 : 0;
    return count;
}

} // namespace

class DesignIconsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { testing::useBundledFont(); }

    // Every value has artwork of its own: a value without a drawing paints nothing, and two
    // values drawn alike could not tell their actions apart.
    void everyIconHasItsOwnArtwork()
    {
        const QList<DesignIcon> &values = designIconValues();
        QCOMPARE(values.first(), DesignIcon::House);
        QCOMPARE(designIconName(values.last()), QStringLiteral("Upload"));
        QList<QImage> images;
        for (DesignIcon kind : values) {
            const QImage image = rendered(kind);
            QVERIFY2(inkedPixels(image) > 40, qPrintable(designIconName(kind) + u" draws nothing"_qs));
            for (qsizetype i = 0; i < images.size(); ++i)
                QVERIFY2(images[i] != image,
                         qPrintable(designIconName(kind) + u" is drawn as "_qs + designIconName(values[i])));
            images.append(image);
        }
    }

    void sheet_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    // All icons of the kit with their names, in the light and the dark theme.
    void sheet()
    {
        QFETCH(bool, dark);
        testing::applySampleTheme(dark);
        QList<testing::IconSheet::Cell> cells;
        for (DesignIcon kind : designIconValues())
            cells.append({designIcon(kind), designIconName(kind), {}});
        auto *sheet = new testing::IconSheet(QStringLiteral("Ikone dizajn kompleta"), cells, 6);
        std::unique_ptr<QWidget> window(
            testing::showInWindow(sheet, sheet->sizeHint().width(), sheet->sizeHint().height(), true));
        const QImage image = window->grab().toImage();
        QVERIFY(image.save(testing::screenshotFolder() +
                           (dark ? u"/design-icons-dark.png"_qs : u"/design-icons-light.png"_qs)));
        QCOMPARE(image.pixelColor(2, 2), DesignColors::of(window.get()).background);
    }
};

KORVIK_TEST_MAIN(DesignIconsTest)
#include "design_icons_test.moc"
