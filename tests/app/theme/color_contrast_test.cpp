/*
 * Checks the colour arithmetic that keeps text legible: contrast ratios, the choice of black or
 * white text, and the adjustment of inks, surfaces and navigation gradients. The adjusting
 * functions keep a colour that already reads well and otherwise blend it towards another until a
 * limit is met, 4.5 for ink and 7.0 for surfaces. Expected results are written with the same blend
 * call, so the rows pin the fraction reached rather than rounded channel values.
 */
#include "app/theme/color_contrast.h"
#include "test_main.h"

using namespace korvik::theme;

// Colours travel from the data rows to QFETCH inside Qt's meta-type system. The macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(korvik::theme::Color)

namespace QTest {
template <> char *toString(const korvik::theme::Color &color)
{
    return qstrdup(color.name().toUtf8().constData());
}
} // namespace QTest

namespace {

// Keeps the alpha byte as given, which the rows with translucent colours rely on.
Color c(uint32_t argb)
{
    return Color::fromArgb(argb);
}

} // namespace

class ColorContrastTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ratio_data();
    void ratio();
    void foreground_data();
    void foreground();
    void ink_data();
    void ink();
    void surface_data();
    void surface();
    void gradient_data();
    void gradient();
    void gradientOfTranslucentColourEnds();
    void storedColoursAreOpaque();
};

void ColorContrastTest::ratio_data()
{
    QTest::addColumn<Color>("x");
    QTest::addColumn<Color>("y");
    QTest::addColumn<double>("expected");
    // The ratio is (lighter + 0.05) / (darker + 0.05) in relative luminance, so white on black is
    // 1.05 / 0.05 = 21 and equal colours give 1.
    QTest::newRow("black on white") << c(0xFF000000) << c(0xFFFFFFFF) << 21.0;
    QTest::newRow("same colour") << c(0xFF1E63F3) << c(0xFF1E63F3) << 1.0;
    QTest::newRow("order does not matter") << c(0xFFFFFFFF) << c(0xFF000000) << 21.0;
    QTest::newRow("mid grey on white") << c(0xFF777777) << c(0xFFFFFFFF) << 4.478;
    // The ratio looks at the colour channels alone, so transparent black counts as black here,
    // while contrastForeground puts it over white first.
    QTest::newRow("alpha is ignored") << c(0x00000000) << c(0xFFFFFFFF) << 21.0;
}

void ColorContrastTest::ratio()
{
    QFETCH(Color, x);
    QFETCH(Color, y);
    QFETCH(double, expected);
    // The expected values carry three decimals, hence the tolerance of 0.001.
    QVERIFY2(qAbs(contrastRatio(x, y) - expected) < 0.001, qPrintable(QString::number(contrastRatio(x, y))));
}

void ColorContrastTest::foreground_data()
{
    QTest::addColumn<Color>("color");
    QTest::addColumn<Color>("expected");
    QTest::newRow("trevalo blue") << c(0xFF1E63F3) << c(0xFFFFFFFF);
    QTest::newRow("amber") << c(0xFFE0AE36) << c(0xFF000000);
    QTest::newRow("white") << c(0xFFFFFFFF) << c(0xFF000000);
    QTest::newRow("black") << c(0xFF000000) << c(0xFFFFFFFF);
    QTest::newRow("navy") << c(0xFF0F2D57) << c(0xFFFFFFFF);
    // Composited over white first: a transparent black is white, so it takes black.
    QTest::newRow("transparent black") << c(0x00000000) << c(0xFF000000);
    // Alpha 0x80 over white leaves channels of about 127. That grey has a ratio near 5.2 with
    // black and 4.0 with white, so black wins.
    QTest::newRow("half black reads as mid grey") << c(0x80000000) << c(0xFF000000);
}

void ColorContrastTest::foreground()
{
    QFETCH(Color, color);
    QFETCH(Color, expected);
    QCOMPARE(contrastForeground(color), expected);
}

void ColorContrastTest::ink_data()
{
    QTest::addColumn<Color>("ink");
    QTest::addColumn<QList<Color>>("backgrounds");
    QTest::addColumn<Color>("target");
    QTest::addColumn<Color>("expected");
    // The ink must read on every background in the list. For a dark ink the off-white is the
    // hardest one, being the darkest of the three.
    const QList<Color> light = {c(0xFFF4F6FA), c(0xFFFFFFFF), c(0xFFFFFFFF)};
    QTest::newRow("ink that reads is kept") << c(0xFF216E39) << light << c(0xFF0F2D57) << c(0xFF216E39);
    QTest::newRow("no backgrounds keeps the ink") << c(0xFFFFFFFF) << QList<Color>{} << c(0xFF000000) << c(0xFFFFFFFF);
    // Background and target are nearly the same grey, so no blend between ink and target can reach
    // 4.5, and the target itself is returned as the last resort.
    QTest::newRow("unreachable gives the target")
        << c(0xFF777777) << QList<Color>{c(0xFF777777)} << c(0xFF787878) << c(0xFF787878);
    // Light amber on white is pulled towards the navy foreground until it reaches 4.5.
    QTest::newRow("pulled towards the target")
        << c(0xFFFFCC80) << light << c(0xFF0F2D57) << blend(c(0xFFFFCC80), c(0xFF0F2D57), 0.58);
}

void ColorContrastTest::ink()
{
    QFETCH(Color, ink);
    QFETCH(QList<Color>, backgrounds);
    QFETCH(Color, target);
    QFETCH(Color, expected);
    const Color got = readableInk(ink, backgrounds, target);
    QCOMPARE(got, expected);
    // The target may be returned without reaching the limit, as in the unreachable row, so the
    // ratio is checked only for other results.
    if (got != target) {
        for (const Color &background : backgrounds)
            QVERIFY(contrastRatio(got, background) >= 4.5);
    }
}

void ColorContrastTest::surface_data()
{
    QTest::addColumn<Color>("surface");
    QTest::addColumn<Color>("foreground");
    QTest::addColumn<Color>("expected");
    QTest::newRow("white surface, navy text") << c(0xFFFFFFFF) << c(0xFF0F2D57) << c(0xFFFFFFFF);
    // White text needs a dark surface. At 0.66 towards black the channels fall to about 255 × 0.34
    // = 87, where the ratio first passes 7.
    QTest::newRow("white surface, white text goes dark")
        << c(0xFFFFFFFF) << c(0xFFFFFFFF) << blend(c(0xFFFFFFFF), c(0xFF000000), 0.66);
    QTest::newRow("dark default surface, light text") << c(0xFF20242D) << c(0xFFE8EDF7) << c(0xFF20242D);
    // The mended case: a dark-theme panel lighter than about #4D4D4D under near-white text
    // used to be pulled towards white and end as a white panel; it now darkens.
    QTest::newRow("grey panel, near-white text darkens")
        << c(0xFF6A6A6A) << c(0xFFE8EDF7) << blend(c(0xFF6A6A6A), c(0xFF000000), 0.26);
}

void ColorContrastTest::surface()
{
    QFETCH(Color, surface);
    QFETCH(Color, foreground);
    QFETCH(Color, expected);
    const Color got = readableSurface(surface, foreground);
    QCOMPARE(got, expected);
    // Holds for every row, with no exception for a fallback colour as there is for ink.
    QVERIFY(contrastRatio(got, foreground) >= 7.0);
}

void ColorContrastTest::gradient_data()
{
    QTest::addColumn<Color>("color");
    QTest::addColumn<double>("strength");
    QTest::addColumn<Color>("first");
    QTest::addColumn<Color>("last");
    // White cannot be lightened, so the first stop is darkened instead, by 0.024, a fifth of the
    // strength 0.12, and the last stop stays white.
    QTest::newRow("white: darkened first stop")
        << c(0xFFFFFFFF) << 0.12 << blend(c(0xFFFFFFFF), c(0xFF000000), 0.024) << c(0xFFFFFFFF);
    QTest::newRow("navy: lightened end") << c(0xFF0F2D57) << 0.12 << c(0xFF0F2D57)
                                         << blend(c(0xFF0F2D57), c(0xFFFFFFFF), 0.12);
    QTest::newRow("strength clamped to 0.24")
        << c(0xFF0F2D57) << 0.9 << c(0xFF0F2D57) << blend(c(0xFF0F2D57), c(0xFFFFFFFF), 0.24);
    // A negative strength is clamped to 0, which makes both stops the plain colour.
    QTest::newRow("negative strength is none") << c(0xFF0F2D57) << -1.0 << c(0xFF0F2D57) << c(0xFF0F2D57);
    // Blue lightened by 24 % falls below 4.5 against white; two half-way pull-backs restore it.
    const Color lightBlue = blend(c(0xFF1E63F3), c(0xFFFFFFFF), 0.24);
    // Each pull-back halves the distance to the base colour, so the lightening goes from 0.24 to
    // 0.12 and then to about 0.06.
    QTest::newRow("blue pulled back twice")
        << c(0xFF1E63F3) << 0.24 << c(0xFF1E63F3) << blend(blend(lightBlue, c(0xFF1E63F3), 0.5), c(0xFF1E63F3), 0.5);
}

void ColorContrastTest::gradient()
{
    QFETCH(Color, color);
    QFETCH(double, strength);
    QFETCH(Color, first);
    QFETCH(Color, last);
    const auto [start, end] = navigationGradient(color, strength);
    QCOMPARE(start, first);
    QCOMPARE(end, last);
}

void ColorContrastTest::gradientOfTranslucentColourEnds()
{
    // Composited over white this reads best with black, but by its own channels it stays
    // below 4.5 against black: the pull-back loop must still end.
    const auto [start, end] = navigationGradient(c(0x20202020), 0.24);
    // The first stop comes back untouched, alpha included.
    QCOMPARE(start, c(0x20202020));
    // The end has been pulled all the way back to the base channels. The mask leaves alpha out of
    // the comparison, because blending with an opaque white may change it.
    QCOMPARE(end.argb() & 0xFFFFFF, 0x202020u);
}

void ColorContrastTest::storedColoursAreOpaque()
{
    QCOMPARE(Color::opaqueFromArgb(0x001E63F3), Color::opaqueFromArgb(0xFF1E63F3));
    QCOMPARE(Color::opaqueFromArgb(0x001E63F3).argb(), 0xFF1E63F3u);
    // The argument is a 64-bit integer, as a number from JSON can be; bits above the low 24 are
    // dropped and full alpha is set.
    QCOMPARE(Color::opaqueFromArgb(int64_t(0x7FFFFFFF1E63F3)).argb(), 0xFF1E63F3u);
}

KORVIK_TEST_GUILESS_MAIN(ColorContrastTest)
#include "color_contrast_test.moc"
