/*
 * Applies a theme to the whole application and lets widgets look up its extra colours.
 * AppThemeApplier keeps a light and a dark theme built from the appearance settings, and applies
 * the one that the theme mode and the system's brightness call for, once at construction and again
 * on each change.
 */
#include "app/theme/ui/app_theme_applier.h"

#include "app/theme/app_style_sheet.h"
#include "app/theme/appearance_controller.h"
#include "app/theme/system_color_scheme.h"

#include <QApplication>
#include <QHash>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include <memory>

namespace korvik::theme {

namespace {

constexpr char kVisualColorsProperty[] = "korvikVisualColors";

std::unique_ptr<AppTheme> &appliedTheme()
{
    static std::unique_ptr<AppTheme> theme;
    return theme;
}

} // namespace

void applyAppTheme(QApplication &app, const AppTheme &theme)
{
    // Style sheets render the same on every platform only over Fusion.
    if (app.style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
        app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QFont font(AppTheme::fontFamily);
    font.setPixelSize(theme.bodyMedium.pixelSize);
    app.setFont(font);
    app.setPalette(appPalette(theme));
    app.setStyleSheet(appStyleSheet(theme));
    app.setProperty(kVisualColorsProperty, QVariant::fromValue(theme.visual));
    appliedTheme() = std::make_unique<AppTheme>(theme);
}

// Null until a theme has been applied. The next applyAppTheme destroys the object, so the pointer
// must not be kept.
const AppTheme *currentAppTheme()
{
    return appliedTheme().get();
}

// The nearest ancestor with its own colours wins, then the application's, then colours derived
// from the palette.
AppVisualColors visualColorsOf(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const QVariant own = w->property(kVisualColorsProperty);
        if (own.isValid())
            return own.value<AppVisualColors>();
    }
    if (qApp) {
        const QVariant global = qApp->property(kVisualColorsProperty);
        if (global.isValid())
            return global.value<AppVisualColors>();
    }
    const QPalette palette = widget ? widget->palette() : QPalette();
    const QRgb highlight = palette.color(QPalette::Highlight).rgba();
    const bool dark = palette.color(QPalette::Window).lightnessF() < 0.5;
    // Every paint of a themed widget asks for these before a theme is applied (and in
    // subtrees with a palette of their own), and the scheme costs far more than the paint.
    // Widgets live on the GUI thread only; a few palettes are ever in use at once.
    static QHash<quint64, AppVisualColors> derived;
    // The highlight takes the upper bits and the dark flag the lowest: 0xFF336699 in dark mode
    // gives 0x1FE66CD33.
    const quint64 key = (quint64(highlight) << 1) | quint64(dark);
    if (const auto found = derived.constFind(key); found != derived.constEnd())
        return *found;
    // Bounds the cache when palettes keep changing. Results are returned by value, so clearing it
    // leaves earlier callers unaffected.
    if (derived.size() >= 16)
        derived.clear();
    return *derived.insert(key, AppVisualColors::fromScheme(tonalSpotScheme(highlight, dark)));
}

// Also reaches descendants that have no colours of their own, through the parent walk in
// visualColorsOf.
void setVisualColors(QWidget *widget, const AppVisualColors &colors)
{
    widget->setProperty(kVisualColorsProperty, QVariant::fromValue(colors));
}

AppThemeApplier::AppThemeApplier(QApplication &app, AppearanceController &appearance, SystemColorScheme &system,
                                 QObject *parent)
    : QObject(parent), m_app(app), m_appearance(appearance), m_system(system)
{
    // New settings alter the themes themselves, so both are rebuilt first; a system change only
    // selects between the two already built.
    connect(&appearance, &AppearanceController::changed, this, [this] {
        rebuild();
        apply();
    });
    connect(&system, &SystemColorScheme::changed, this, &AppThemeApplier::apply);
    // The themes must exist before the first apply().
    rebuild();
    apply();
}

Brightness AppThemeApplier::brightness() const
{
    return resolveBrightness(m_appearance.value().mode(), m_system.brightness());
}

void AppThemeApplier::rebuild()
{
    const AppearanceSettings &s = m_appearance.value();
    m_light = buildAppTheme(Brightness::Light, s.accent(), s.lightPalette());
    m_dark = buildAppTheme(Brightness::Dark, s.accent(), s.darkPalette());
}

void AppThemeApplier::apply()
{
    applyAppTheme(m_app, brightness() == Brightness::Light ? m_light : m_dark);
}

} // namespace korvik::theme
