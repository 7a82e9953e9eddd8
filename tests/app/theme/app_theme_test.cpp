/*
 * Builds themes from a brightness, an accent and a palette of overrides, and compares the
 * resulting colours with fixed values or with a separately generated colour scheme. Further tests
 * measure the contrast of inks on their backgrounds, blend two sets of colours, look for exact
 * fragments in the style sheet and check how the desktop's preference becomes light or dark. The
 * tests share no state; each builds what it needs, so they can run in any order.
 */
#include "app/theme/app_style_sheet.h"
#include "app/theme/app_theme.h"
#include "app/theme/color_contrast.h"
#include "app/theme/system_color_scheme.h"

#include "test_main.h"
#include <QDBusConnection>

using namespace korvik::theme;

namespace {

// Takes alpha in the top byte, so 0xFF000000 is opaque black and 0x80FF0000 is red with an alpha
// of 128.
Color c(uint32_t argb)
{
    return Color::fromArgb(argb);
}

} // namespace

class AppThemeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void defaultLightTheme();
    void defaultDarkTheme();
    void blackBackgroundFlipsTheForeground();
    void paletteOverrides();
    void inksReadOnEveryBackground_data();
    void inksReadOnEveryBackground();
    void visualColoursBlendAndFallBack();
    void styleSheetCarriesTheColours();
    void systemModeFollowsTheDesktop();
};

void AppThemeTest::defaultLightTheme()
{
    // An empty palette means no overrides, so everything compared below comes from the brightness
    // and the accent alone.
    const AppTheme t = buildAppTheme(Brightness::Light, AppAccent::Blue, ThemePalette());
    QCOMPARE(t.visual.primary.argb(), 0xFF1E63F3u);
    QCOMPARE(t.background.argb(), 0xFFF4F6FAu);
    QCOMPARE(t.foreground.argb(), 0xFF0F2D57u);
    QCOMPARE(t.surface.argb(), 0xFFFFFFFFu);
    QCOMPARE(t.card.argb(), 0xFFFFFFFFu);
    QCOMPARE(t.scheme.surface, 0xFFFFFFFFu);
    QCOMPARE(t.scheme.onSurface, 0xFF0F2D57u);
    QCOMPARE(t.scheme.surfaceContainerHighest, 0xFFFFFFFFu);
    // All four bytes are zero, alpha included, so the tint is fully transparent rather than black.
    QCOMPARE(t.scheme.surfaceTint, 0x00000000u);
    QCOMPARE(t.scheme.outlineVariant, 0xFFE1ECFCu);
    QCOMPARE(t.cardBorder.argb(), 0xFFE1ECFCu);
    // Blue reads on the light backgrounds as it is.
    QCOMPARE(t.scheme.primary, 0xFF1E63F3u);
    QCOMPARE(t.scheme.onPrimary, 0xFFFFFFFFu);
    // The warning container roles come from the scheme of the warning seed.
    const MaterialColorScheme warning = tonalSpotScheme(0xFFAD6800, false);
    QCOMPARE(t.scheme.tertiaryContainer, warning.primaryContainer);
    QCOMPARE(t.scheme.onTertiaryContainer, warning.onPrimaryContainer);
    // Success ink already reads on the light backgrounds.
    QCOMPARE(t.visual.success.argb(), 0xFF216E39u);
    // With no overrides, the add colour follows the primary and the secondary colour follows the
    // surface.
    QCOMPARE(t.visual.add, t.visual.primary);
    QCOMPARE(t.visual.secondary, t.surface);
    QCOMPARE(t.headlineSmall.weight, 700);
    QCOMPARE(t.bodySmall.color.argb(), t.scheme.onSurfaceVariant);
    QCOMPARE(t.filledForeground.argb(), 0xFFFFFFFFu);
}

void AppThemeTest::defaultDarkTheme()
{
    const AppTheme t = buildAppTheme(Brightness::Dark, AppAccent::Blue, ThemePalette());
    QCOMPARE(t.background.argb(), 0xFF14171Eu);
    QCOMPARE(t.foreground.argb(), 0xFFE8EDF7u);
    QCOMPARE(t.surface.argb(), 0xFF20242Du);
    // The dark primary is the generated scheme's primary, not the accent.
    QCOMPARE(t.visual.primary.argb(), tonalSpotScheme(0xFF1E63F3, true).primary);
    QCOMPARE(t.scheme.outlineVariant, 0xFF334155u);
    // The rail keeps the plain accent in the dark theme, whereas the primary colour and the
    // navigation bar's indicator come from the generated scheme.
    QCOMPARE(t.railBackground.argb(), 0xFF1E63F3u);
    QCOMPARE(t.railSelectedLabel.argb(), 0xFFFFFFFFu);
    QCOMPARE(t.railIndicator.argb(), 0xFFFFFFFFu);
    QCOMPARE(t.navigationBarBackground, t.surface);
    QCOMPARE(t.navigationBarIndicator.argb(), tonalSpotScheme(0xFF1E63F3, true).primaryContainer);
}

void AppThemeTest::blackBackgroundFlipsTheForeground()
{
    const AppTheme t = buildAppTheme(Brightness::Light, AppAccent::Blue,
                                     ThemePalette().withColor(PaletteRole::Background, c(0xFF000000)));
    QCOMPARE(t.foreground.argb(), 0xFFFFFFFFu);
    // Going 0.66 of the way from white to black leaves each channel near 87. White text on that
    // grey has a contrast of about 7.2, just enough for the check below; a noticeably smaller
    // share would fail it.
    QCOMPARE(t.surface, blend(c(0xFFFFFFFF), c(0xFF000000), 0.66));
    QVERIFY(contrastRatio(t.surface, t.foreground) >= 7.0);
}

void AppThemeTest::paletteOverrides()
{
    const ThemePalette palette = ThemePalette()
                                     .withColor(PaletteRole::Primary, c(0xFF207C43))
                                     .withColor(PaletteRole::Secondary, c(0xFFEEEEEE))
                                     .withColor(PaletteRole::CardBorder, c(0xFF123456))
                                     .withColor(PaletteRole::Card, c(0xFFF0F0F0));
    const AppTheme t = buildAppTheme(Brightness::Light, AppAccent::Navy, palette);
    QCOMPARE(t.visual.primary.argb(), 0xFF207C43u);
    // Only the primary colour was overridden, and the add colour has to follow it.
    QCOMPARE(t.visual.add.argb(), 0xFF207C43u);
    QCOMPARE(t.visual.secondary.argb(), 0xFFEEEEEEu);
    QCOMPARE(t.cardBorder.argb(), 0xFF123456u);
    QCOMPARE(t.card.argb(), 0xFFF0F0F0u);
    // The rail ignores the overridden primary and does not turn green.
    QCOMPARE(t.railBackground.argb(), 0xFF084C9Eu);
}

void AppThemeTest::inksReadOnEveryBackground_data()
{
    // The brightness travels as an int and is cast back in the test, so the enum needs no
    // registration as a column type.
    QTest::addColumn<int>("brightness");
    QTest::addColumn<ThemePalette>("palette");
    QTest::newRow("light default") << int(Brightness::Light) << ThemePalette();
    QTest::newRow("dark default") << int(Brightness::Dark) << ThemePalette();
    // The last two rows use mid greys, where an ink chosen for the default backgrounds can no
    // longer be assumed to stand out.
    QTest::newRow("light on grey") << int(Brightness::Light)
                                   << ThemePalette().withColor(PaletteRole::Background, c(0xFF9E9E9E));
    QTest::newRow("dark with light panel")
        << int(Brightness::Dark) << ThemePalette().withColor(PaletteRole::Surface, c(0xFF707070));
}

// Tries five inks on three backgrounds, so up to 15 pairs for each row. The failure text names
// both colours, because the loop alone would not show which pair was too weak.
void AppThemeTest::inksReadOnEveryBackground()
{
    QFETCH(int, brightness);
    QFETCH(ThemePalette, palette);
    const AppTheme t = buildAppTheme(Brightness(brightness), AppAccent::Blue, palette);
    for (const Color &background : {t.background, t.surface, t.card}) {
        for (const Color &ink : {t.visual.success, t.visual.warning, t.visual.danger, t.visual.muted,
                                 t.schemeColor(&MaterialColorScheme::primary)}) {
            // An ink equal to the foreground is exempt from the 4.5 limit. The foreground has its
            // own, stricter check of 7 below, made against the surface and the card but not
            // against the page background.
            if (ink != t.foreground)
                QVERIFY2(contrastRatio(ink, background) >= 4.5,
                         qPrintable(ink.name() + QStringLiteral(" on ") + background.name()));
        }
    }
    QVERIFY(contrastRatio(t.surface, t.foreground) >= 7.0);
    QVERIFY(contrastRatio(t.card, t.foreground) >= 7.0);
}

void AppThemeTest::visualColoursBlendAndFallBack()
{
    const AppVisualColors light = buildAppTheme(Brightness::Light, AppAccent::Blue, ThemePalette()).visual;
    const AppVisualColors dark = buildAppTheme(Brightness::Dark, AppAccent::Blue, ThemePalette()).visual;
    // With nothing to blend towards, the colours stay as they are at any position.
    QCOMPARE(light.lerp(std::nullopt, 0.5), light);
    // Both ends must give the exact input colours, so a finished transition leaves no rounding
    // error behind.
    QCOMPARE(light.lerp(dark, 0.0), light);
    QCOMPARE(light.lerp(dark, 1.0), dark);
    QCOMPARE(light.lerp(dark, 0.5).danger, blend(light.danger, dark.danger, 0.5));

    const MaterialColorScheme scheme = tonalSpotScheme(0xFF1E63F3, false);
    const AppVisualColors derived = AppVisualColors::fromScheme(scheme);
    QCOMPARE(derived.primary.argb(), scheme.primary);
    QCOMPARE(derived.add.argb(), scheme.primary);
    QCOMPARE(derived.secondary.argb(), scheme.surface);
    QCOMPARE(derived.danger.argb(), scheme.error);
    QCOMPARE(derived.muted.argb(), scheme.onSurfaceVariant);
    // The scheme is not compared with a warning value of its own here; what counts is that the
    // derived one reads on the surface.
    QVERIFY(contrastRatio(derived.warning, c(scheme.surface)) >= 4.5);

    const ButtonStyle add = light.addButtonStyle();
    QCOMPARE(add.background, light.add);
    QCOMPARE(add.foreground.argb(), 0xFFFFFFFFu);
    // The disabled button uses the same colour at 12 percent opacity, an alpha of about 31 out of
    // 255.
    QCOMPARE(add.disabledBackground.argb(), light.add.withOpacity(0.12).argb());
    QCOMPARE(add.minimumHeight, 48);
}

// The fragments are matched as literal text, so changing the spacing or the order of properties in
// the generated sheet breaks this test even if the look stays the same.
void AppThemeTest::styleSheetCarriesTheColours()
{
    const AppTheme t = buildAppTheme(Brightness::Light, AppAccent::Blue, ThemePalette());
    const QString sheet = appStyleSheet(t);
    QVERIFY(sheet.contains(QStringLiteral("font-family: \"Roboto\"")));
    QVERIFY(sheet.contains(QStringLiteral("QPushButton { background: #1e63f3; color: #ffffff;")));
    // The rule applies only to frames whose dynamic property card is set to true; other frames do
    // not get this border.
    QVERIFY(sheet.contains(QStringLiteral("QFrame[card=\"true\"] { background: #ffffff; border: 1px solid #e1ecfc;")));
    // The bottom navigation bar marks its destination in the accent, on the bar's indicator.
    QVERIFY(sheet.contains(QStringLiteral("QWidget[navigationBar=\"true\"] QToolButton:checked { font-weight: bold;"
                                          " color: #1e63f3; background: ") +
                           qssColor(t.navigationBarIndicator) + QStringLiteral(";")));
    // Opaque colours are written as lower-case hex, while a translucent one needs the rgba form to
    // keep its alpha: 0x80 becomes 128.
    QCOMPARE(qssColor(c(0x80FF0000)), QStringLiteral("rgba(255, 0, 0, 128)"));
    const QPalette p = appPalette(t);
    // The same background and foreground as in the default light theme, F4F6FA and 0F2D57, split
    // into their channels.
    QCOMPARE(p.color(QPalette::Window), QColor(0xF4, 0xF6, 0xFA));
    QCOMPARE(p.color(QPalette::Text), QColor(0x0F, 0x2D, 0x57));
}

void AppThemeTest::systemModeFollowsTheDesktop()
{
    // Only the value 1 means dark. The values 2, 0 and an unknown one such as 7 all give light, so
    // an unexpected reply cannot switch the application to dark.
    QCOMPARE(SystemColorScheme::fromPortalValue(1), Brightness::Dark);
    QCOMPARE(SystemColorScheme::fromPortalValue(2), Brightness::Light);
    QCOMPARE(SystemColorScheme::fromPortalValue(0), Brightness::Light);
    QCOMPARE(SystemColorScheme::fromPortalValue(7), Brightness::Light);
    // Only the system mode looks at the second argument. The two fixed modes are each tested
    // against the opposite desktop setting to show that it is ignored.
    QCOMPARE(resolveBrightness(ThemeMode::System, Brightness::Dark), Brightness::Dark);
    QCOMPARE(resolveBrightness(ThemeMode::System, Brightness::Light), Brightness::Light);
    QCOMPARE(resolveBrightness(ThemeMode::Light, Brightness::Dark), Brightness::Light);
    QCOMPARE(resolveBrightness(ThemeMode::Dark, Brightness::Light), Brightness::Dark);
    // Without a reachable portal the desktop counts as light.
    SystemColorScheme unreachable(QDBusConnection(QStringLiteral("not-connected")), nullptr);
    QCOMPARE(unreachable.brightness(), Brightness::Light);
}

// No window or widget is created here: the themes are plain values, the sheet is text, and a
// palette can be read without a screen.
KORVIK_TEST_GUILESS_MAIN(AppThemeTest)
#include "app_theme_test.moc"
