/*
 * Checks that saved appearance settings reach the application's palette, style sheet and font, and
 * that a widget subtree can carry colours of its own. The applier is built over a settings
 * controller and a desktop colour source, and each save() must show in qApp by the time it
 * returns. Both tests change the one qApp, so each sets up the theme it relies on.
 */
#include "app/theme/appearance_controller.h"
#include "app/theme/system_color_scheme.h"
#include "app/theme/ui/app_theme_applier.h"
#include "core/platform/memory_preferences_store.h"
#include "test_main.h"

#include <QDBusConnection>
#include <QLabel>

using namespace korvik::theme;

class AppThemeApplierTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void followsTheSettings();
    void previewSubtreeHasItsOwnColours();
};

void AppThemeApplierTest::followsTheSettings()
{
    korvik::platform::MemoryPreferencesStore prefs;
    AppearanceController appearance(prefs);
    appearance.load();
    // No connection is registered under this name, so the real desktop's colour scheme can't
    // influence the result.
    SystemColorScheme system(QDBusConnection(QStringLiteral("not-connected")), nullptr);
    AppThemeApplier applier(*qApp, appearance, system);

    QCOMPARE(applier.brightness(), Brightness::Light);
    QCOMPARE(qApp->palette().color(QPalette::Window), QColor(0xF4, 0xF6, 0xFA));
    QVERIFY(qApp->styleSheet().contains(QStringLiteral("QPushButton { background: #1e63f3;")));
    QCOMPARE(qApp->font().family(), QStringLiteral("Roboto"));
    QVERIFY(currentAppTheme());

    // Both themes are rebuilt from the saved settings; the mode picks the one applied.
    const ThemePalette dark = ThemePalette().withColor(PaletteRole::Background, Color::fromArgb(0xFF101010));
    // Only the dark palette gets a new background; the light theme is checked below to have kept
    // its own.
    appearance.save(appearance.value().copyWith(ThemeMode::Dark, std::nullopt, dark));
    QCOMPARE(applier.brightness(), Brightness::Dark);
    QCOMPARE(qApp->palette().color(QPalette::Window), QColor(0x10, 0x10, 0x10));
    QCOMPARE(applier.darkTheme().background.argb(), 0xFF101010u);
    QCOMPARE(applier.lightTheme().background.argb(), 0xFFF4F6FAu);
    QLabel label;
    // A label without a parent or colours of its own takes those of the applied theme.
    QCOMPARE(visualColorsOf(&label), applier.darkTheme().visual);

    // "system" follows the desktop, which reads as light without a portal.
    appearance.save(appearance.value().copyWith(ThemeMode::System));
    QCOMPARE(qApp->palette().color(QPalette::Window), QColor(0xF4, 0xF6, 0xFA));
}

void AppThemeApplierTest::previewSubtreeHasItsOwnColours()
{
    // Light and blue here against dark and green in the preview, so a lookup that reached the
    // wrong source would show.
    applyAppTheme(*qApp, buildAppTheme(Brightness::Light, AppAccent::Blue, ThemePalette()));
    QWidget preview;
    auto *inside = new QLabel(&preview);
    const AppVisualColors previewColors = buildAppTheme(Brightness::Dark, AppAccent::Green, ThemePalette()).visual;
    setVisualColors(&preview, previewColors);
    // The colours were set on the parent after the child was made, so the lookup has to go up
    // through the parents.
    QCOMPARE(visualColorsOf(inside), previewColors);
    QLabel outside;
    QCOMPARE(visualColorsOf(&outside), currentAppTheme()->visual);
}

KORVIK_TEST_MAIN(AppThemeApplierTest)
#include "app_theme_applier_test.moc"
