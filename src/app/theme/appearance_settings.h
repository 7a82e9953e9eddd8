#pragma once

#include "app/theme/color.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace korvik::theme {

enum class ThemeMode { System, Light, Dark };
enum class Brightness { Light, Dark };

// Seed of the colour scheme and colour of the navigation rail.
enum class AppAccent { Blue, Navy, Teal, Green, Purple, Graphite };

// Earlier choice of a named navigation colour.
enum class SidebarColor { Blue, Navy, Cyan, Teal, Green, Purple, Indigo, Red, Orange, Amber, Graphite, White };

// The surface and action roles a palette may override, in declaration order.
enum class PaletteRole { Sidebar, Background, Surface, Card, CardBorder, Primary, Secondary, Add };

QList<ThemeMode> allThemeModes();
QList<AppAccent> allAccents();
QList<SidebarColor> allSidebarColors();
QList<PaletteRole> allPaletteRoles();

// Member names (what the stored JSON holds) and the labels the settings page shows.
QString memberName(ThemeMode mode);
QString memberName(AppAccent accent);
QString memberName(SidebarColor color);
QString memberName(PaletteRole role);
QString label(AppAccent accent);
QString label(SidebarColor color);
QString label(PaletteRole role);
Color color(AppAccent accent);
Color color(SidebarColor color);

// Overrides of one brightness's theme plus the navigation gradient strength (0..0.24).
class ThemePalette
{
public:
    static constexpr double defaultGradient = 0.12;
    static constexpr double maxGradient = 0.24;

    ThemePalette() = default;

    // Never fails: anything that is not a palette object gives the empty palette.
    static ThemePalette fromJsonText(const QByteArray &json);
    QByteArray toJsonText() const;

    const QMap<PaletteRole, Color> &colors() const { return m_colors; }
    std::optional<Color> color(PaletteRole role) const;
    double gradient() const { return m_gradient; }

    // The colour is stored opaque.
    ThemePalette withColor(PaletteRole role, const Color &color) const;
    ThemePalette withoutColor(PaletteRole role) const;
    // Clamped to 0..0.24.
    ThemePalette withGradient(double strength) const;

    friend bool operator==(const ThemePalette &, const ThemePalette &) = default;

private:
    friend class AppearanceSettings;
    friend class AppearanceJson;

    QMap<PaletteRole, Color> m_colors;
    double m_gradient = defaultGradient;
};

// The user's appearance: one value for every account and workspace of the machine, stored
// as JSON under the preferences key below.
class AppearanceSettings
{
public:
    static inline const QString preferencesKey = QStringLiteral("lumeno.appearance.v1");

    AppearanceSettings() = default;

    ThemeMode mode() const { return m_mode; }
    AppAccent accent() const { return m_accent; }
    std::optional<SidebarColor> sidebar() const { return m_sidebar; }
    std::optional<Color> customSidebar() const { return m_customSidebar; }
    const ThemePalette &lightPalette() const { return m_lightPalette; }
    const ThemePalette &darkPalette() const { return m_darkPalette; }
    const ThemePalette &palette(Brightness brightness) const;

    // The navigation colour of a brightness: the palette's sidebar role, then the custom
    // colour, then the named colour; absent when none is set (each reader has its default).
    std::optional<Color> navigationColor(Brightness brightness) const;

    // Compact JSON with the keys in their fixed order.
    QString encode() const;
    // Never fails: absent, malformed or wrongly shaped text gives the defaults, and each
    // unknown member name gives that field's default.
    static AppearanceSettings decode(const std::optional<QString> &text);

    AppearanceSettings copyWith(std::optional<ThemeMode> mode = {}, std::optional<ThemePalette> lightPalette = {},
                                std::optional<ThemePalette> darkPalette = {}) const;
    AppearanceSettings withPalette(Brightness brightness, const ThemePalette &palette) const;
    // The accent is chosen on its own; the other fields stay.
    AppearanceSettings withAccent(AppAccent accent) const;

    friend bool operator==(const AppearanceSettings &, const AppearanceSettings &) = default;

private:
    friend class AppearanceJson;

    ThemeMode m_mode = ThemeMode::Light;
    AppAccent m_accent = AppAccent::Blue;
    std::optional<SidebarColor> m_sidebar;
    std::optional<Color> m_customSidebar;
    ThemePalette m_lightPalette;
    ThemePalette m_darkPalette;
};

} // namespace korvik::theme
